#pragma once

#include "System/AppKit/NSView.h"

namespace sys {

// The frame view's holder of the title bar (the desktop's window manager draws the real one).
class NSTitlebarContainerView : public NSView {
public:
    explicit NSTitlebarContainerView(NSRect frame = {}) : NSView(frame) {}

    const char* className() const override { return "NSTitlebarContainerView"; }
    bool isKindOfClass(std::string_view name) const override {
        return name == "NSTitlebarContainerView" || NSView::isKindOfClass(name);
    }
};

}  // namespace sys
