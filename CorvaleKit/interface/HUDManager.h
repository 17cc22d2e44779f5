#pragma once

#include <memory>
#include <string>

#include "System/Combine/ObservableObject.h"
#include "System/Combine/Published.h"

namespace corvale {

// The heads-up overlay's state and what callers do with it: show progress, change its text,
// hide it, or show a result that goes away by itself after 1.5 seconds. Main thread only.
// Held by a shared pointer, a pending delayed hide keeps the manager alive until it runs; a
// manager held any other way (a member, the stack) drops its pending hides when it goes.
class HUDManager : public sys::ObservableObject, public std::enable_shared_from_this<HUDManager> {
public:
    HUDManager() = default;
    virtual ~HUDManager() = default;

    // Not published: views see a new text when isPresented changes or they are drawn again.
    std::string message;
    sys::Published<bool> isPresented{this, false};
    bool showsProgress = true;

    virtual void show(const std::string& message);
    // The same as show(_:).
    virtual void update(const std::string& message);
    virtual void hide();
    // Shows `message` without the spinner and hides the panel 1.5 s later. Scheduled hides are
    // never cancelled: each runs at its time, whatever was called in between.
    virtual void hide(const std::string& message);

private:
    // Watched by the delayed hides of a manager that no shared pointer holds.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace corvale
