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

    // Moves the bounds origin to `point` as it stands.
    void scroll(const NSPoint& point) { setBoundsOrigin(point); }
    // `proposed` moved so it stays over the document view where it can: an origin is held
    // between the document's edges, and a document smaller than the clip view sits at its
    // origin.
    NSRect constrainBoundsRect(const NSRect& proposed) const;
};

}  // namespace sys
