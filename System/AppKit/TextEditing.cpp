/*
 * Converts between UTF-8 and the UTF-16 units that text positions count, and keeps an edited text
 * with its selection and its undo and redo stacks. Every undoable edit goes through
 * replaceSelection, which pushes the prior state onto undo and empties redo; undo and redo move
 * states between the two stacks. In perform, select all and copy also work on text that cannot be
 * edited, while cut, paste and delete refuse it.
 */
#include "System/AppKit/TextEditing.h"

#include <algorithm>

#include "System/AppKit/NSPasteboard.h"

namespace sys::detail {

// The lead byte gives the length: 110xxxxx two bytes, 1110xxxx three, 11110xxx four; any other
// byte from 0x80 up is not a lead. Above U+FFFF a pair is built: U+1F600 minus 0x10000 is 0xF600,
// giving 0xD83D and 0xDE00.
std::u16string utf16(const std::string& in) {
    std::u16string out;
    const std::size_t n = in.size();
    for (std::size_t i = 0; i < n;) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        char32_t cp = c;
        std::size_t extra = 0;
        if ((c >> 5) == 0x6) cp = c & 0x1F, extra = 1;
        else if ((c >> 4) == 0xE) cp = c & 0x0F, extra = 2;
        else if ((c >> 3) == 0x1E) cp = c & 0x07, extra = 3;
        else if (c >= 0x80) extra = 99;  // not a lead byte
        // A sequence cut off by the end of the input counts as broken.
        bool valid = extra != 99 && i + extra < n;
        for (std::size_t k = 1; valid && k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(in[i + k]);
            valid = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (!valid) {
            // A broken sequence stands for one replacement character; the text goes on.
            out.push_back(u'\uFFFD');
            // Only the lead byte is skipped, so the bytes after it are tried again as leads.
            ++i;
            continue;
        }
        i += extra + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// A high surrogate joins the low one right after it; a surrogate without its partner is written as
// U+FFFD.
std::string utf8(const std::u16string& in) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        char32_t cp = in[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[++i] - 0xDC00);
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;  // half a pair
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::string TextEditing::utf8() const { return detail::utf8(text_); }

void TextEditing::setUtf8(const std::string& text) {
    text_ = utf16(text);
    selection_ = NSRange{text_.size(), 0};
}

// The start is clamped first so that the length bound cannot underflow: with 5 units, {7, 3}
// becomes {5, 0} and {2, 10} becomes {2, 3}.
void TextEditing::setSelectedRange(NSRange range) {
    range.location = std::min(range.location, text_.size());
    range.length = std::min(range.length, text_.size() - range.location);
    selection_ = range;
}

std::string TextEditing::selectedUtf8() const {
    return detail::utf8(text_.substr(selection_.location, selection_.length));
}

// Redo is emptied because a new edit ends that history; the caret lands after the inserted text
// with nothing selected.
void TextEditing::replaceSelection(const std::u16string& text) {
    undo_.push_back(State{text_, selection_});
    redo_.clear();
    text_.replace(selection_.location, selection_.length, text);
    selection_ = NSRange{selection_.location + text.size(), 0};
}

const std::vector<std::string>& TextEditing::actions() {
    static const std::vector<std::string> names{"selectAll:", "cut:", "copy:", "paste:",
                                                "delete:", "undo:", "redo:"};
    return names;
}

// Each closure copies run and the action name, so it stays usable after this call returns.
void TextEditing::registerActions(NSObject& object, std::function<void(const std::string&)> run) {
    for (const auto& action : actions()) {
        object.addAction(action, [run, action](NSObject*) { run(action); });
    }
}

bool TextEditing::perform(const std::string& action, bool editable) {
    auto& pasteboard = NSPasteboard::general();
    if (action == "selectAll:") {
        selection_ = NSRange{0, text_.size()};
        return true;
    }
    if (action == "copy:") {
        // An empty selection fails and leaves the pasteboard untouched.
        if (selection_.length == 0) return false;
        pasteboard.clearContents();
        pasteboard.setString(selectedUtf8());
        return true;
    }
    if (!editable) return false;
    if (action == "cut:") {
        if (selection_.length == 0) return false;
        pasteboard.clearContents();
        pasteboard.setString(selectedUtf8());
        replaceSelection(u"");
        return true;
    }
    if (action == "paste:") {
        auto text = pasteboard.stringForType(NSPasteboardType::string);
        if (!text) return false;
        replaceSelection(utf16(*text));
        return true;
    }
    if (action == "delete:") {
        if (selection_.length == 0) {
            // With nothing selected the platform deletes the character before the caret.
            if (selection_.location == 0) return false;
            // A low surrogate before the caret means a pair, so both units go: in "a😀" (0061 D83D
            // DE00) with the caret at 3, the range becomes {1, 2}.
            std::size_t width = selection_.location >= 2 && text_[selection_.location - 1] >= 0xDC00 &&
                                        text_[selection_.location - 1] < 0xE000 ? 2 : 1;
            selection_ = NSRange{selection_.location - width, width};
        }
        replaceSelection(u"");
        return true;
    }
    // The current state goes onto the opposite stack before the saved one is restored, so undo and
    // redo reverse each other.
    if (action == "undo:" || action == "redo:") {
        auto& from = action == "undo:" ? undo_ : redo_;
        auto& to = action == "undo:" ? redo_ : undo_;
        if (from.empty()) return false;
        to.push_back(State{text_, selection_});
        text_ = std::move(from.back().text);
        selection_ = from.back().selection;
        from.pop_back();
        return true;
    }
    return false;
}

}  // namespace sys::detail
