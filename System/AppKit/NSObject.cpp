#include "System/AppKit/NSObject.h"

namespace sys {

bool NSObject::respondsToSelector(const std::string& selector) const { return actions_.count(selector) > 0; }

bool NSObject::perform(const std::string& selector, NSObject* sender) {
    auto found = actions_.find(selector);
    if (found == actions_.end()) return false;
    // A copy: the handler may replace itself while it runs.
    Action action = found->second;
    action(sender);
    return true;
}

void NSObject::addAction(const std::string& selector, Action action) { actions_[selector] = std::move(action); }

}  // namespace sys
