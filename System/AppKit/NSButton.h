#pragma once

#include <functional>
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
    void setTitle(std::string title) { title_ = std::move(title); }
    bool isEnabled() const { return enabled_; }
    // A standard window button tells its window, which passes it to the window manager.
    void setEnabled(bool enabled);
    void setOnEnabledChange(std::function<void()> observer) { onEnabledChange_ = std::move(observer); }

private:
    std::string title_;
    bool enabled_ = true;
    std::function<void()> onEnabledChange_;
};

}  // namespace sys
