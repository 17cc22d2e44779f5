#pragma once

#include <functional>
#include <memory>
#include <string>

#include "System/AppKit/NSView.h"

namespace sys {

class NSWindow;

// A push button, and the title bar's standard buttons (close, miniaturize, zoom).
class NSButton : public NSView {
public:
    explicit NSButton(NSRect frame = {}) : NSView(frame) {}

    const char* className() const override { return "NSButton"; }
    bool isKindOfClass(std::string_view name) const override {
        return name == "NSButton" || name == "NSControl" || NSView::isKindOfClass(name);
    }

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    bool isEnabled() const { return enabled_; }
    // A standard window button tells its window, which passes it to the window manager.
    void setEnabled(bool enabled);
    void setOnEnabledChange(std::function<void()> observer) { onEnabledChange_ = std::move(observer); }

    // What a click sends: the action (a selector name) to the target, or along the responder
    // chain when there is none.
    const std::string& action() const { return action_; }
    void setAction(std::string action) { action_ = std::move(action); }
    std::shared_ptr<NSObject> target() const { return target_.lock(); }
    void setTarget(const std::shared_ptr<NSObject>& target) { target_ = target; }
    // A click, by the person or by code: sends the action when the button is enabled.
    void performClick(NSObject* sender = nullptr);

protected:
    void peerAttached() override;

private:
    std::string title_;
    bool enabled_ = true;
    std::function<void()> onEnabledChange_;
    std::string action_;
    std::weak_ptr<NSObject> target_;
};

}  // namespace sys
