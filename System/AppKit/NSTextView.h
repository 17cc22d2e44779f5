/*
 * A multi-line text view whose string is EditableTextView's text. string() and setString() only
 * forward to it, and the view also answers to the class name NSText in lookups.
 */
#pragma once

#include "System/AppKit/EditableTextView.h"

namespace sys {

// A view of several lines of editable text.
class NSTextView : public EditableTextView {
public:
    explicit NSTextView(NSRect frame = {}) : EditableTextView(frame) {}

    const char* className() const override { return "NSTextView"; }
    bool isKindOfClass(std::string_view name) const override {
        return name == "NSTextView" || name == "NSText" || EditableTextView::isKindOfClass(name);
    }

    std::string string() const { return text(); }
    void setString(const std::string& value) { setText(value); }
};

}  // namespace sys
