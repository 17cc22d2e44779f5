#pragma once

#include "System/AppKit/NSEvent.h"
#include "System/AppKit/NSObject.h"

namespace sys {

// A link of the responder chain: a view passes what it does not handle to its superview,
// the content view to its window. Actions sent without a target travel the chain from the
// key window's first responder (NSApplication::sendAction).
class NSResponder : public NSObject {
public:
    virtual NSResponder* nextResponder() const { return nullptr; }
    virtual bool acceptsFirstResponder() const { return false; }

    // Key events the platform delivers to the first responder; the default passes the event
    // along the chain.
    virtual void keyDown(const NSEvent& event);

    // The first object of the chain from here that answers `action`, null when none.
    NSObject* targetForAction(const std::string& action);
    // Performs `action` on the first object of the chain that answers it.
    bool tryToPerform(const std::string& action, NSObject* sender);
};

}  // namespace sys
