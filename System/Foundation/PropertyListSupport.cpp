#include "System/Foundation/PropertyListSupport.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace sys::detail {

namespace {

constexpr auto npos = std::string_view::npos;

// The first `token` at or after `from` that is not inside a double-quoted value.
std::size_t findOutsideQuotes(std::string_view text, std::string_view token, std::size_t from) {
    bool quoted = false;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '"') quoted = !quoted;
        else if (!quoted && text.compare(i, token.size(), token) == 0) return i;
    }
    return npos;
}

// The first '<' or '>' at or after `from` that is not inside a double-quoted value.
std::size_t findTagEnd(std::string_view text, std::size_t from) {
    bool quoted = false;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') quoted = !quoted;
        else if (!quoted && (c == '<' || c == '>')) return i;
    }
    return npos;
}

// Where the markup starting at `open` ('<') ends (one past it), or npos when it never does,
// in which case nothing after it is parsed either. Sets `depth` for the tags of arrays and
// dictionaries. Single quotes are not honoured, as the library does not honour them.
std::size_t markupEnd(std::string_view s, std::size_t open, std::size_t& depth) {
    auto past = [](std::size_t at, std::size_t length) { return at == npos ? npos : at + length; };
    const char kind = open + 1 < s.size() ? s[open + 1] : '\0';
    if (kind == '?') return past(findOutsideQuotes(s, "?>", open + 2), 2);
    if (kind == '!') {
        if (s.compare(open, 4, "<!--") == 0) return past(s.find("-->", open + 4), 3);
        if (s.compare(open, 9, "<![CDATA[") == 0) return past(s.find("]]>", open + 9), 3);
        if (s.compare(open, 9, "<!DOCTYPE") == 0) {
            // Up to its '>', or, with an internal subset, up to "]>".
            std::size_t at = open + 9;
            bool quoted = false;
            for (; at < s.size(); ++at) {
                if (s[at] == '"') quoted = !quoted;
                else if (!quoted && (s[at] == '[' || s[at] == '>')) break;
            }
            if (at == s.size()) return npos;
            if (s[at] == '>') return at + 1;
            return past(findOutsideQuotes(s, "]>", at), 2);
        }
    }
    // An element tag: the name runs to a blank, '<' or '>'; the tag to the next '<' or '>'
    // outside a quoted value. A tag cut short by '<' counts as opened, which can only make
    // the depth larger than the library's.
    std::size_t nameEnd = open + 1;
    while (nameEnd < s.size() && s[nameEnd] != ' ' && s[nameEnd] != '\t' && s[nameEnd] != '\r' &&
           s[nameEnd] != '\n' && s[nameEnd] != '<' && s[nameEnd] != '>')
        ++nameEnd;
    std::size_t end = findTagEnd(s, nameEnd);
    if (end == npos) return npos;
    std::string_view name = s.substr(open + 1, nameEnd - open - 1);
    bool empty = s[end] == '>' && s[end - 1] == '/';
    if (!name.empty() && name.back() == '/') name.remove_suffix(1);
    if ((name == "array" || name == "dict") && !empty) ++depth;
    else if ((name == "/array" || name == "/dict") && depth > 0) --depth;
    return s[end] == '<' ? end : end + 1;
}

std::uint64_t bigEndian(const std::uint8_t* p, unsigned size) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < size; ++i) v = (v << 8) | p[i];
    return v;
}

// A tree costs at least a byte per value in the file; sharing lets a few bytes stand for
// many values. Small files get room for modest sharing.
constexpr std::uint64_t kMinimumValueBudget = 1u << 18;

// The object table of a binary list, as its trailer describes it.
class BinaryList {
public:
    BinaryList(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}

    std::optional<std::string> readTrailer() {
        if (n_ < 8 + 32) return "shorter than a header and a trailer";
        const std::uint8_t* trailer = p_ + n_ - 32;
        offsetSize_ = trailer[6];
        refSize_ = trailer[7];
        objects_ = bigEndian(trailer + 8, 8);
        top_ = bigEndian(trailer + 16, 8);
        table_ = bigEndian(trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8)
            return "unusable offset or reference size";
        if (objects_ == 0 || top_ >= objects_) return "no top object";
        if (table_ < 8 || table_ > n_ - 32 || objects_ > (n_ - 32 - table_) / offsetSize_)
            return "object table outside the file";
        return std::nullopt;
    }

    std::uint64_t objects() const { return objects_; }
    std::uint64_t top() const { return top_; }
    unsigned refSize() const { return refSize_; }

    struct Object {
        bool collection = false;
        std::uint64_t refsAt = 0;  // where its references start
        std::uint64_t refs = 0;    // how many (a dictionary's keys and values)
    };

    // Reads the object's header; an error when it lies outside the objects' area or, for a
    // collection, when its references do.
    std::optional<std::string> read(std::uint64_t index, Object& object) const {
        std::uint64_t at = bigEndian(p_ + table_ + index * offsetSize_, offsetSize_);
        if (at < 8 || at >= table_) return "an object lies outside the object area";
        unsigned kind = p_[at] >> 4;
        std::uint64_t length = p_[at] & 0x0F;
        std::uint64_t start = at + 1;
        bool collection = kind == 0xA || kind == 0xC || kind == 0xD;  // array, set, dictionary
        bool text = kind == 0x5 || kind == 0x6;                       // ASCII, UTF-16
        if (kind == 0x3) return dateProblem(at);
        if (!collection && !text) return std::nullopt;                // the library checks the rest
        if (length == 0x0F) {
            if (start >= table_ || (p_[start] >> 4) != 0x1 || (p_[start] & 0x0F) > 3)
                return "an object's length is unreadable";
            unsigned size = 1u << (p_[start] & 0x0F);
            if (start + 1 + size > table_) return "an object's length is unreadable";
            length = bigEndian(p_ + start + 1, size);
            start += 1 + size;
        }
        if (text) return kind == 0x5 ? asciiProblem(start, length) : utf16Problem(start, length);
        std::uint64_t refs = kind == 0xD ? length * 2 : length;
        if (length > table_ || refs > (table_ - start) / refSize_)
            return "a collection's references run past the object area";
        object = {true, start, refs};
        return std::nullopt;
    }

    std::uint64_t reference(std::uint64_t at) const { return bigEndian(p_ + at, refSize_); }

private:
    // The library turns a date beyond its 32-bit seconds (or not a number) into garbage, by
    // a conversion with undefined behaviour.
    std::optional<std::string> dateProblem(std::uint64_t at) const {
        if (p_[at] != 0x33 || at + 9 > table_) return std::nullopt;
        std::uint64_t bits = bigEndian(p_ + at + 1, 8);
        double seconds = 0;
        std::memcpy(&seconds, &bits, sizeof seconds);
        if (!(seconds >= -2147483648.0 && seconds < 2147483648.0))
            return "a date outside the years 1933 to 2069";
        return std::nullopt;
    }

    // Strings that do not fit are left to the library's own checks.
    std::optional<std::string> asciiProblem(std::uint64_t start, std::uint64_t length) const {
        if (length > table_ - start) return std::nullopt;
        for (std::uint64_t k = 0; k < length; ++k)
            if (p_[start + k] == 0) return "a string holds a NUL character";
        return std::nullopt;
    }

    // The library drops an unpaired surrogate without a word, shortening the text.
    std::optional<std::string> utf16Problem(std::uint64_t start, std::uint64_t length) const {
        if (length > (table_ - start) / 2) return std::nullopt;
        bool expectLow = false;
        for (std::uint64_t k = 0; k < length; ++k) {
            unsigned unit = (p_[start + 2 * k] << 8) | p_[start + 2 * k + 1];
            bool high = unit >= 0xD800 && unit <= 0xDBFF, low = unit >= 0xDC00 && unit <= 0xDFFF;
            if (unit == 0) return "a string holds a NUL character";
            if (expectLow != low) return "a string holds an unpaired UTF-16 surrogate";
            expectLow = high;
        }
        if (expectLow) return "a string holds an unpaired UTF-16 surrogate";
        return std::nullopt;
    }

    const std::uint8_t* p_;
    std::size_t n_;
    unsigned offsetSize_ = 0, refSize_ = 0;
    std::uint64_t objects_ = 0, top_ = 0, table_ = 0;
};

}  // namespace

std::optional<std::string> xmlPropertyListProblem(const std::uint8_t* bytes, std::size_t count,
                                                  std::size_t maxDepth) {
    std::string_view s(reinterpret_cast<const char*>(bytes), count);
    std::size_t depth = 0;
    // Text between markup holds no '<', so looking from one '<' to the next sees all of it.
    for (std::size_t at = s.find('<'); at != npos; at = s.find('<', at)) {
        at = markupEnd(s, at, depth);
        if (depth > maxDepth)
            return "arrays and dictionaries nested deeper than " + std::to_string(maxDepth) +
                   " levels";
        if (at == npos) break;
    }
    return std::nullopt;
}

std::optional<std::string> binaryPropertyListProblem(const std::uint8_t* bytes, std::size_t count,
                                                     std::size_t maxDepth) {
    BinaryList list(bytes, count);
    if (auto problem = list.readTrailer()) return problem;

    // A depth-first walk from the top object that visits each object once: a finished
    // collection keeps its height and its value count, so a shared one costs nothing more,
    // and a collection met again while still open contains itself.
    enum : std::uint8_t { unseen, open, finished };
    std::vector<std::uint8_t> state(list.objects(), unseen);
    std::vector<std::uint16_t> height(list.objects(), 0);   // collection levels, itself included
    std::vector<std::uint64_t> values(list.objects(), 1);  // values it expands to, itself included
    const std::uint64_t budget = std::max<std::uint64_t>(count, kMinimumValueBudget);
    const std::string tooDeep =
        "arrays and dictionaries nested deeper than " + std::to_string(maxDepth) + " levels";
    const std::string tooMany = "shared collections expand to more than " +
                                std::to_string(budget) + " values";

    struct Frame {
        std::uint64_t index, next, left;
        std::uint16_t height;
        std::uint64_t values;
    };
    std::vector<Frame> stack;
    // Takes a child's height and value count into the open collection on top of the stack.
    auto absorb = [&](std::uint16_t childHeight, std::uint64_t childValues) -> bool {
        Frame& parent = stack.back();
        parent.height = std::max<std::uint16_t>(parent.height, childHeight + 1);
        parent.values += childValues;
        return stack.size() + childHeight <= maxDepth && parent.values <= budget;
    };
    // Looks at an object not seen before: a collection is opened, anything else is done.
    auto visit = [&](std::uint64_t index) -> std::optional<std::string> {
        BinaryList::Object object;
        if (auto problem = list.read(index, object)) return problem;
        if (!object.collection) {
            state[index] = finished;
            if (!stack.empty() && !absorb(0, 1)) return tooMany;
            return std::nullopt;
        }
        if (stack.size() + 1 > maxDepth) return tooDeep;
        state[index] = open;
        stack.push_back({index, object.refsAt, object.refs, 1, 1});
        return std::nullopt;
    };

    if (auto problem = visit(list.top())) return problem;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.left == 0) {
            Frame done = frame;
            stack.pop_back();
            state[done.index] = finished;
            height[done.index] = done.height;
            values[done.index] = done.values;
            if (!stack.empty() && !absorb(done.height, done.values))
                return stack.size() + done.height > maxDepth ? tooDeep : tooMany;
            continue;
        }
        std::uint64_t child = list.reference(frame.next);
        frame.next += list.refSize();
        --frame.left;
        if (child >= list.objects()) return "a reference to a missing object";
        switch (state[child]) {
            case open:
                return "a collection contains itself";
            case finished:
                if (!absorb(height[child], values[child]))
                    return stack.size() + height[child] > maxDepth ? tooDeep : tooMany;
                break;
            default:
                if (auto problem = visit(child)) return problem;
        }
    }
    return std::nullopt;
}

}  // namespace sys::detail
