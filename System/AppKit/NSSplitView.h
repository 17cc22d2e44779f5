#pragma once

#include "System/AppKit/NSView.h"

namespace sys {

// A view that lays its subviews side by side (vertical dividers) or one above the other.
class NSSplitView : public NSView {
public:
    explicit NSSplitView(NSRect frame = {}) : NSView(frame) {}

    const char* className() const override { return "NSSplitView"; }
    bool isKindOfClass(std::string_view name) const override {
        return name == "NSSplitView" || NSView::isKindOfClass(name);
    }

    bool isVertical() const { return vertical_; }
    void setVertical(bool vertical) { vertical_ = vertical; }

private:
    bool vertical_ = false;
};

}  // namespace sys
