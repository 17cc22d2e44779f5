/*
 * Keeps a TextEditing model in step with an optional platform text widget, the peer. The program's
 * text and editable flag go to both, text the widget reports updates the model, and edit actions
 * go to the widget first and to the model otherwise. peerAttached copies the model into a newly
 * attached widget.
 */
#include "System/AppKit/EditableTextView.h"

namespace sys {

EditableTextView::EditableTextView(NSRect frame) : NSView(frame) {
    detail::TextEditing::registerActions(*this, [this](const std::string& action) { runEditAction(action); });
}

void EditableTextView::setEditable(bool editable) {
    editable_ = editable;
    if (peer()) peer()->setEditable(editable);
}

void EditableTextView::setText(const std::string& text) {
    editing_.setUtf8(text);
    if (peer()) peer()->setText(text);
}

void EditableTextView::platformTextChanged(const std::string& text) {
    // Text equal to the model's, such as a setText coming back from the widget, does not fire
    // textDidChange.
    if (text == editing_.utf8()) return;
    // The model's selection is kept across replacing its text.
    auto selection = editing_.selectedRange();
    editing_.setUtf8(text);
    editing_.setSelectedRange(selection);
    textDidChange();
}

void EditableTextView::platformSelectionChanged(NSRange range) { editing_.setSelectedRange(range); }

void EditableTextView::peerAttached() {
    peer()->setText(editing_.utf8());
    peer()->setEditable(editable_);
}

void EditableTextView::runEditAction(const std::string& action) {
    // The platform's widget edits when there is one, with its own clipboard and undo history.
    if (peer() && peer()->performEditAction(action)) return;
    auto before = editing_.text();
    editing_.perform(action, editable_);
    // Actions that leave the text unchanged, such as copy or selectAll, do not fire textDidChange.
    if (editing_.text() != before) textDidChange();
}

}  // namespace sys
