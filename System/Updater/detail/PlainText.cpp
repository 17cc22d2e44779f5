#include "System/Updater/detail/PlainText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "System/Foundation/StringEncoding.h"

namespace sys::detail {

namespace {

// What a byte of the notes is to the reader. ASCII only: a byte of a UTF-8 sequence is text.
enum class Kind : std::uint8_t { text, blank, reference, tag };

constexpr std::array<Kind, 256> kinds = [] {
    std::array<Kind, 256> table{};
    table[' '] = table['\t'] = table['\n'] = table['\r'] = Kind::blank;
    table['&'] = Kind::reference;
    table['<'] = Kind::tag;
    return table;
}();

Kind kindOf(char c) { return kinds[static_cast<unsigned char>(c)]; }

// Lower case for ASCII letters only: tag names are ASCII, and the C library's tolower asks
// the locale for every byte.
constexpr char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr std::array<bool, 256> alphanumerics = [] {
    std::array<bool, 256> table{};
    for (int c = '0'; c <= '9'; ++c) table[c] = true;
    for (int c = 'a'; c <= 'z'; ++c) table[c] = table[c - 'a' + 'A'] = true;
    return table;
}();
bool isAlphanumeric(char c) { return alphanumerics[static_cast<unsigned char>(c)]; }
// Whether an "&" followed by `c` may start a reference: a name or a number.
bool startsReference(char c) { return c == '#' || isAlphanumeric(c); }

// What a character reference stands for, in UTF-8.
struct Reference {
    // The bytes of the reference after its "&", up to and with its ";".
    std::size_t length = 0;
    // A named reference's text, or a numeric one's bytes.
    std::string_view named;
    char scalar[4] = {};
    std::size_t scalarSize = 0;

    std::string_view text() const { return named.empty() ? std::string_view(scalar, scalarSize) : named; }
};

// The character reference at `text` (after the "&"); a length of 0 when it is none we know
// (the "&" then stands for itself).
Reference referenceAt(std::string_view text) {
    Reference reference;
    if (text.empty() || !startsReference(text[0])) return reference;
    // Only the few bytes a reference can take are looked at, so no "&" costs more than that.
    const auto end = text.substr(0, 11).find(';');
    if (end == std::string_view::npos || end == 0) return reference;
    const std::string_view name = text.substr(0, end);
    if (name[0] == '#') {
        const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        const std::string_view digits = name.substr(hex ? 2 : 1);
        std::uint32_t scalar = 0;
        auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), scalar, hex ? 16 : 10);
        if (digits.empty() || error != std::errc() || stop != digits.data() + digits.size()) return reference;
        std::string encoded;
        if (scalar == 0 || !appendUTF8(encoded, scalar)) encoded = "\uFFFD";
        reference.length = end + 1;
        std::copy(encoded.begin(), encoded.end(), reference.scalar);
        reference.scalarSize = encoded.size();
        return reference;
    }
    static constexpr std::pair<std::string_view, std::string_view> named[] = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "},
        {"ndash", "\u2013"}, {"mdash", "\u2014"}, {"hellip", "\u2026"}, {"bull", "\u2022"},
        {"lsquo", "\u2018"}, {"rsquo", "\u2019"}, {"ldquo", "\u201C"}, {"rdquo", "\u201D"}, {"copy", "\u00A9"},
    };
    for (const auto& [key, value] : named) {
        if (name == key) {
            reference.length = end + 1;
            reference.named = value;
            return reference;
        }
    }
    return reference;
}

class Writer {
public:
    // A blank in the HTML: one blank in the text before what follows on the same line.
    void blank() { pendingBlank_ = !out_.empty() && out_.back() != '\n'; }
    // Text follows: the blank before it, if one is waiting.
    void startText() {
        if (pendingBlank_ && !out_.empty() && out_.back() != '\n') out_ += ' ';
        pendingBlank_ = false;
    }
    void literal(std::string_view text) {
        startText();
        out_ += text;
    }
    std::string& out() { return out_; }
    void reserve(std::size_t size) { out_.reserve(size); }
    void lineBreak() {
        pendingBlank_ = false;
        out_ += '\n';
    }
    // What follows starts a line of its own.
    void newLine() {
        pendingBlank_ = false;
        if (!out_.empty() && out_.back() != '\n') out_ += '\n';
    }
    // A paragraph starts or ends: one empty line before what follows.
    void paragraph() {
        newLine();
        if (!out_.empty() && (out_.size() < 2 || out_[out_.size() - 2] != '\n')) out_ += '\n';
    }
    std::string finish() {
        while (!out_.empty() && (out_.back() == '\n' || out_.back() == ' ')) out_.pop_back();
        return std::move(out_);
    }

private:
    std::string out_;
    bool pendingBlank_ = false;
};

// The first eight letters of a tag's name, in lower case, as one number.
constexpr std::uint64_t packed(std::string_view name) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < name.size() && i < 8; ++i)
        value |= std::uint64_t(static_cast<unsigned char>(lowered(name[i]))) << (8 * i);
    return value;
}

// A tag name looked for (in lower case), packed when the program is built.
struct Tag {
    std::string_view name;
    std::uint64_t letters;
    consteval Tag(const char* text) : name(text), letters(packed(text)) {}
};

// The name a tag starts with, in any case, so that a name is told from others at once.
class TagName {
public:
    explicit TagName(std::string_view tag) : tag_(tag) {
        std::size_t length = 0;
        while (length < tag.size() && isAlphanumeric(tag[length])) ++length;
        length_ = length;
        letters_ = packed(tag.substr(0, length));
    }
    bool is(const Tag& tag) const {
        if (tag.name.size() != length_) return false;
        if (length_ <= 8) return letters_ == tag.letters;
        for (std::size_t i = 0; i < length_; ++i) {
            if (lowered(tag_[i]) != tag.name[i]) return false;
        }
        return true;
    }
    bool isHeading() const {
        const char level = static_cast<char>(letters_ >> 8);
        return length_ == 2 && static_cast<char>(letters_) == 'h' && level >= '1' && level <= '6';
    }

private:
    std::string_view tag_;
    std::size_t length_ = 0;
    std::uint64_t letters_ = 0;
};

// Where `</name` starts at or after `from`, in any case; npos when nowhere. Each byte is
// looked at a bounded number of times, so many scripts cost no more than their length.
std::size_t findEndTag(std::string_view html, std::size_t from, std::string_view name) {
    for (auto at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 1)) {
        const std::string_view candidate = html.substr(at + 2, name.size());
        if (candidate.size() < name.size()) return std::string_view::npos;
        std::size_t i = 0;
        while (i < name.size() && lowered(candidate[i]) == name[i]) ++i;
        if (i == name.size()) return at;
    }
    return std::string_view::npos;
}

// Text from `at` up to the next tag or the next blank that is more than one space between
// words, appended to `out` in spans of the HTML as they stand: a single space between two
// words is the one blank the text would have there anyway. References are decoded on the
// way; an "&" that starts none stays as it is. Returns where the text ends.
std::size_t readText(std::string_view html, std::size_t at, std::string& out) {
    std::size_t start = at;
    while (at < html.size()) {
        while (at < html.size() && kindOf(html[at]) == Kind::text) ++at;
        if (at == html.size()) break;
        const Kind kind = kindOf(html[at]);
        if (kind == Kind::blank) {
            if (html[at] != ' ' || at + 1 >= html.size() || at == start) break;
            const Kind next = kindOf(html[at + 1]);
            if (next != Kind::text && next != Kind::reference) break;
            ++at;
        } else if (kind == Kind::reference) {
            // "&" that start no reference, told by the byte after them, stay as they are.
            if (at + 1 < html.size() && !startsReference(html[at + 1])) {
                do ++at;
                while (at + 1 < html.size() && html[at] == '&' && !startsReference(html[at + 1]));
                continue;
            }
            const Reference reference = referenceAt(html.substr(at + 1));
            if (!reference.length) {
                ++at;
                continue;
            }
            out.append(html, start, at - start);
            out += reference.text();
            at += 1 + reference.length;
            start = at;
            // A reference to a line feed ends the line; the blanks after it are dropped.
            if (out.back() == '\n') return at;
        } else {
            break;
        }
    }
    out.append(html, start, at - start);
    return at;
}

}  // namespace

std::string plainTextOfHTML(std::string_view html) {
    Writer writer;
    // The text is rarely longer than its HTML.
    writer.reserve(html.size());
    std::size_t at = 0;
    while (at < html.size()) {
        const Kind kind = kindOf(html[at]);
        if (kind == Kind::blank) {
            writer.blank();
            ++at;
            continue;
        }
        if (kind != Kind::tag) {
            writer.startText();
            at = readText(html, at, writer.out());
            continue;
        }
        if (html.substr(at, 4) == "<!--") {
            const auto close = html.find("-->", at + 4);
            at = close == std::string_view::npos ? html.size() : close + 3;
            continue;
        }
        // Tags are short: looked for here rather than by a call for each.
        std::size_t close = at + 1;
        while (close < html.size() && html[close] != '>') ++close;
        if (close == html.size()) break;
        std::string_view tag = html.substr(at + 1, close - at - 1);
        at = close + 1;
        const bool ending = tag.starts_with('/');
        if (ending) tag.remove_prefix(1);
        const TagName name(tag);
        if (!ending && (name.is("script") || name.is("style"))) {
            const auto stop = findEndTag(html, at, name.is("script") ? "script" : "style");
            at = stop == std::string_view::npos ? html.size() : stop;
            continue;
        }
        if (name.is("br")) {
            writer.lineBreak();
        } else if (name.is("li") && !ending) {
            writer.newLine();
            writer.literal("\u2022 ");
        } else if (name.is("li") || name.is("div") || name.is("tr")) {
            writer.newLine();
        } else if (name.is("p") || name.is("ul") || name.is("ol") || name.is("blockquote") || name.is("pre") ||
                   name.is("hr") || name.isHeading()) {
            writer.paragraph();
        }
    }
    return writer.finish();
}

}  // namespace sys::detail
