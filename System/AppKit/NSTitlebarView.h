/*
 * A plain view whose only behavior is its class name, so lookups by name can find the title bar
 * inside its container.
 */
#pragma once

#include "System/AppKit/NSView.h"

namespace sys {

// The title bar inside its container.
class NSTitlebarView : public NSView {
public:
    explicit NSTitlebarView(NSRect frame = {}) : NSView(frame) {}

    const char* className() const override { return "NSTitlebarView"; }
    bool isKindOfClass(std::string_view name) const override {
        return name == "NSTitlebarView" || NSView::isKindOfClass(name);
    }
};

}  // namespace sys
