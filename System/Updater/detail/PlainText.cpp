#include "System/Updater/detail/PlainText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

#include "System/Foundation/StringEncoding.h"

namespace sys::detail {

namespace {

// The character reference at `text` (after the "&"), decoded into `out`; the number of
// bytes it took, or 0 when it is none we know (the "&" then stands for itself).
std::size_t decodeReference(std::string_view text, std::string& out) {
    // Only the few bytes a reference can take are looked at, so a run of "&" costs no more
    // than its length.
    const auto end = text.substr(0, 11).find(';');
    if (end == std::string_view::npos || end == 0) return 0;
    const std::string_view name = text.substr(0, end);
    if (name[0] == '#') {
        const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        const std::string_view digits = name.substr(hex ? 2 : 1);
        std::uint32_t scalar = 0;
        auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), scalar, hex ? 16 : 10);
        if (digits.empty() || error != std::errc() || stop != digits.data() + digits.size()) return 0;
        if (scalar == 0 || !appendUTF8(out, scalar)) out += "\uFFFD";
        return end + 1;
    }
    static constexpr std::pair<std::string_view, std::string_view> named[] = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "},
        {"ndash", "\u2013"}, {"mdash", "\u2014"}, {"hellip", "\u2026"}, {"bull", "\u2022"},
        {"lsquo", "\u2018"}, {"rsquo", "\u2019"}, {"ldquo", "\u201C"}, {"rdquo", "\u201D"}, {"copy", "\u00A9"},
    };
    for (const auto& [key, value] : named) {
        if (name == key) {
            out += value;
            return end + 1;
        }
    }
    return 0;
}

class Writer {
public:
    void text(char c) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            pendingBlank_ = !out_.empty() && out_.back() != '\n';
            return;
        }
        flushBlank();
        out_ += c;
    }
    void literal(std::string_view text) {
        flushBlank();
        out_ += text;
    }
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
    void flushBlank() {
        if (pendingBlank_ && !out_.empty() && out_.back() != '\n') out_ += ' ';
        pendingBlank_ = false;
    }

    std::string out_;
    bool pendingBlank_ = false;
};

// Where `</name` starts at or after `from`, in any case; npos when nowhere. Nothing is
// copied, so many scripts cost no more than their length.
std::size_t findEndTag(std::string_view html, std::size_t from, std::string_view name) {
    const std::string closing = "</" + std::string(name);
    const auto found = std::search(html.begin() + static_cast<std::ptrdiff_t>(from), html.end(), closing.begin(),
                                   closing.end(), [](char a, char b) {
                                       return std::tolower(static_cast<unsigned char>(a)) == b;
                                   });
    return found == html.end() ? std::string_view::npos : static_cast<std::size_t>(found - html.begin());
}

}  // namespace

bool isPlain(char c) { return c != '&' && c != '<' && c != ' ' && c != '\t' && c != '\n' && c != '\r'; }

std::string plainTextOfHTML(std::string_view html) {
    Writer writer;
    // The text is rarely longer than its HTML.
    writer.reserve(html.size());
    std::size_t at = 0;
    while (at < html.size()) {
        const char c = html[at];
        if (isPlain(c)) {
            // A word at once.
            std::size_t end = at + 1;
            while (end < html.size() && isPlain(html[end])) ++end;
            writer.literal(html.substr(at, end - at));
            at = end;
            continue;
        }
        if (c == '&') {
            std::string decoded;
            if (const std::size_t used = decodeReference(html.substr(at + 1), decoded)) {
                writer.literal(decoded);
                at += used + 1;
                continue;
            }
            writer.text(c);
            ++at;
            continue;
        }
        if (c != '<') {
            writer.text(c);
            ++at;
            continue;
        }
        if (html.substr(at, 4) == "<!--") {
            const auto close = html.find("-->", at + 4);
            at = close == std::string_view::npos ? html.size() : close + 3;
            continue;
        }
        const auto close = html.find('>', at);
        if (close == std::string_view::npos) break;
        std::string_view tag = html.substr(at + 1, close - at - 1);
        at = close + 1;
        const bool ending = tag.starts_with('/');
        if (ending) tag.remove_prefix(1);
        // The tag's name in lower case; a longer one than any tag looked at here is none of them.
        char lower[12];
        std::size_t nameEnd = 0;
        while (nameEnd < tag.size() && std::isalnum(static_cast<unsigned char>(tag[nameEnd]))) {
            if (nameEnd < sizeof lower) lower[nameEnd] = static_cast<char>(std::tolower(static_cast<unsigned char>(tag[nameEnd])));
            ++nameEnd;
        }
        const std::string_view name = nameEnd <= sizeof lower ? std::string_view(lower, nameEnd) : std::string_view();
        if (!ending && (name == "script" || name == "style")) {
            const auto stop = findEndTag(html, at, name);
            at = stop == std::string_view::npos ? html.size() : stop;
            continue;
        }
        if (name == "br") {
            writer.lineBreak();
        } else if (name == "li" && !ending) {
            writer.newLine();
            writer.literal("\u2022 ");
        } else if (name == "li" || name == "div" || name == "tr") {
            writer.newLine();
        } else if (name == "p" || name == "ul" || name == "ol" || name == "blockquote" || name == "pre" ||
                   name == "hr" || (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6')) {
            writer.paragraph();
        }
    }
    return writer.finish();
}

}  // namespace sys::detail
