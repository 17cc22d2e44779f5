#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace sys {

// The root of objects that take part in target/action: menu items, controls and the
// responder chain send an action (a selector name such as "copy:") to an object, which runs
// the handler it registered under that name. Subclasses may also override the two virtuals
// to answer actions they work out themselves.
class NSObject : public std::enable_shared_from_this<NSObject> {
public:
    using Action = std::function<void(NSObject* sender)>;

    NSObject() = default;
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;
    virtual ~NSObject() = default;

    virtual bool respondsToSelector(const std::string& selector) const;
    // Runs the action; false when this object does not answer it.
    virtual bool perform(const std::string& selector, NSObject* sender);

    // Registers (or replaces) the handler of an action.
    void addAction(const std::string& selector, Action action);

private:
    std::map<std::string, Action> actions_;
};

}  // namespace sys
