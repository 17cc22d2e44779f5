/*
 * Walks the responder chain outward from this object through nextResponder(). Key events are
 * passed along one link at a time, and actions go to the first link that answers them.
 */
#include "System/AppKit/NSResponder.h"

namespace sys {

void NSResponder::keyDown(const NSEvent& event) {
    if (auto* next = nextResponder()) next->keyDown(event);
}

NSObject* NSResponder::targetForAction(const std::string& action) {
    for (NSResponder* r = this; r; r = r->nextResponder()) {
        if (r->respondsToSelector(action)) return r;
    }
    return nullptr;
}

bool NSResponder::tryToPerform(const std::string& action, NSObject* sender) {
    NSObject* target = targetForAction(action);
    return target && target->perform(action, sender);
}

}  // namespace sys
