#pragma once

#include <string>

#include "System/AppKit/NSView.h"
#include "System/AppKit/TextEditing.h"

namespace sys {

// What text fields and text views share: editable text with a selection that answers the
// standard edit actions ("selectAll:", "cut:", "copy:", "paste:", "undo:", "redo:",
// "delete:") when it is the first responder. Shown by the desktop, the platform's own text
// widget does the editing and reports its text back; without a display the model edits.
class EditableTextView : public NSView {
public:
    explicit EditableTextView(NSRect frame);

    bool acceptsFirstResponder() const override { return true; }

    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    NSRange selectedRange() const { return editing_.selectedRange(); }
    void setSelectedRange(NSRange range) { editing_.setSelectedRange(range); }
    // The text within the selected range; empty when the selection is empty.
    std::string selectedText() const { return editing_.selectedUtf8(); }

    // Called by the platform peer when the person changed the text or the selection.
    void platformTextChanged(const std::string& text);
    void platformSelectionChanged(NSRange range);

protected:
    std::string text() const { return editing_.utf8(); }
    void setText(const std::string& text);
    void peerAttached() override;
    // The person changed the text (typing, pasting, an edit action); a program's setText does
    // not count.
    virtual void textDidChange() {}

private:
    void runEditAction(const std::string& action);

    detail::TextEditing editing_;
    bool editable_ = true;
};

}  // namespace sys
