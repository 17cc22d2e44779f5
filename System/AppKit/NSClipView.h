#pragma once

#include "System/AppKit/NSView.h"

namespace sys {

// The scroll view's window onto its document view: its bounds origin is the document
// point shown at its origin.
class NSClipView : public NSView {
public:
    explicit NSClipView(NSRect frame = {}) : NSView(frame) {}

    const char* className() const override { return "NSClipView"; }
    bool isKindOfClass(std::string_view name) const override {
        return name == "NSClipView" || NSView::isKindOfClass(name);
    }

    void scroll(const NSPoint& point) { setBoundsOrigin(point); }
};

}  // namespace sys
