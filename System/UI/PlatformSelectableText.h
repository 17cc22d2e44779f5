#pragma once

#include "System/AppKit/NSView.h"
#include "System/UI/DisplayList.h"

namespace sys {

// The desktop leaf behind a selectable Text: it lets the person select the text with the
// pointer and the keys and copy it. The text itself is drawn with the rest of the tree, so
// `content` carries it exactly as it is drawn (root coordinates, font, line breaks, spacing,
// alignment), for the leaf to find characters under the pointer and mark the selection.
class PlatformSelectableText : public NSView {
public:
    const char* className() const override { return "PlatformSelectableText"; }
    bool isKindOfClass(std::string_view name) const override {
        return name == "PlatformSelectableText" || NSView::isKindOfClass(name);
    }
    bool acceptsFirstResponder() const override { return true; }

    display::Text content;
};

}  // namespace sys
