/*
 * A one-line text field whose value is EditableTextView's text. stringValue() and setStringValue()
 * only forward to it, and the field also answers to the class name NSControl in lookups.
 */
#pragma once

#include "System/AppKit/EditableTextView.h"

namespace sys {

// A one-line text field.
class NSTextField : public EditableTextView {
public:
    explicit NSTextField(NSRect frame = {}) : EditableTextView(frame) {}

    const char* className() const override { return "NSTextField"; }
    bool isKindOfClass(std::string_view name) const override {
        return name == "NSTextField" || name == "NSControl" || EditableTextView::isKindOfClass(name);
    }

    std::string stringValue() const { return text(); }
    void setStringValue(const std::string& value) { setText(value); }
};

}  // namespace sys
