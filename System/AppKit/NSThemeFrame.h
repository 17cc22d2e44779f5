#pragma once

#include "System/AppKit/NSView.h"

namespace sys {

// The window's frame view: the superview of its content view, holding the title-bar views.
class NSThemeFrame : public NSView {
public:
    explicit NSThemeFrame(NSRect frame = {}) : NSView(frame) {}

    const char* className() const override { return "NSThemeFrame"; }
    bool isKindOfClass(std::string_view name) const override {
        return name == "NSThemeFrame" || NSView::isKindOfClass(name);
    }
};

}  // namespace sys
