#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "System/AppKit/NSObject.h"

namespace sys {

// A range of UTF-16 units, as the platform counts text positions.
struct NSRange {
    std::size_t location = 0;
    std::size_t length = 0;
    bool operator==(const NSRange&) const = default;
};

namespace detail {

// The editable text of a text field or text view in the model: the text, the selection
// and an undo history, with the standard edit actions (select all, cut, copy, paste,
// delete, undo, redo) on them. Cut, copy and paste go through the general pasteboard.
class TextEditing {
public:
    const std::u16string& text() const { return text_; }
    std::string utf8() const;
    // Replaces the whole text (not undoable, as a program's change); the caret goes to the end.
    void setUtf8(const std::string& text);
    NSRange selectedRange() const { return selection_; }
    void setSelectedRange(NSRange range);
    std::string selectedUtf8() const;

    // One of "selectAll:", "cut:", "copy:", "paste:", "delete:", "undo:", "redo:"; false for
    // any other action, or when the text cannot be edited and the action would change it.
    bool perform(const std::string& action, bool editable);
    // Registers the standard edit actions on `object`, each running `run(action)`.
    static void registerActions(NSObject& object, std::function<void(const std::string&)> run);
    static const std::vector<std::string>& actions();

    // Replaces the selection with `text` as one undoable step.
    void replaceSelection(const std::u16string& text);

private:
    struct State {
        std::u16string text;
        NSRange selection;
    };
    std::u16string text_;
    NSRange selection_;
    std::vector<State> undo_, redo_;
};

std::u16string utf16(const std::string& utf8);
std::string utf8(const std::u16string& utf16);

}  // namespace detail
}  // namespace sys
