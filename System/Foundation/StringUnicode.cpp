/*
 * Works on UTF-8 text both by Unicode scalars and by user-perceived characters, with ICU supplying
 * character boundaries, case mapping and the white-space property. Character-indexed functions
 * create a GraphemeWalker, which steps over ASCII without ICU and otherwise borrows the thread's
 * break iterator through IteratorLease, binding the text only on first need. Trimming, splitting
 * and capitalizing work by scalar through decodeForward and decodeBackward, where ill-formed bytes
 * decode to -1 and match no set. Most functions return views into their input, so results live
 * only as long as the caller's text.
 */
#include "System/Foundation/StringUnicode.h"

#include <climits>
#include <cstring>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include "System/Base/Fatal.h"
#include "System/Foundation/URL.h"

namespace sys {

namespace {

const std::uint8_t* bytesOf(std::string_view text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

// The scalar starting at `i`, advancing `i` past it; -1 for an ill-formed sequence.
UChar32 decodeForward(std::string_view text, std::size_t& i) {
    // U8_NEXT works on a signed 64-bit index. An ill-formed sequence yields a negative c but still
    // moves j forward, so callers never stall.
    auto j = static_cast<std::int64_t>(i);
    UChar32 c;
    U8_NEXT(bytesOf(text), j, static_cast<std::int64_t>(text.size()), c);
    i = static_cast<std::size_t>(j);
    return c;
}

// The scalar ending at `i` (not before `start`), moving `i` to its start; -1 for an
// ill-formed byte, which is stepped over alone.
UChar32 decodeBackward(std::string_view text, std::size_t start, std::size_t& i) {
    const auto* s = bytesOf(text);
    // Walks back over at most three continuation bytes, never past start, to find a candidate
    // lead. For é as C3 A9 with i = 2, lead becomes 0, the forward decode ends at 2, and i moves
    // to 0.
    std::size_t lead = i - 1;
    while (lead > start && i - lead < 4 && (s[lead] & 0xC0) == 0x80) --lead;
    std::size_t j = lead;
    UChar32 c = decodeForward(text, j);
    // The lead only counts if its sequence ends exactly at i; otherwise the last byte alone is
    // stepped over.
    if (j == i) {
        i = lead;
        return c;
    }
    --i;
    return -1;
}

// Character break iterators are costly to make, so each thread keeps one and lends it to a
// walker; a walker made while another holds it (nested use) gets a fresh one.
class IteratorLease {
public:
    // Takes the thread's kept iterator when there is one, leaving the slot empty so a nested lease
    // creates its own.
    IteratorLease() {
        auto& kept = slot();
        if (kept) {
            iterator_ = std::move(kept);
            return;
        }
        UErrorCode status = U_ZERO_ERROR;
        iterator_.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !iterator_) fatal("ICU character break rules are missing");
    }
    // Returns the iterator only to an empty slot. When nested leases end, the first to finish
    // refills it, and the other's iterator is freed with the lease.
    ~IteratorLease() {
        auto& kept = slot();
        if (!kept) kept = std::move(iterator_);
    }
    IteratorLease(const IteratorLease&) = delete;
    IteratorLease& operator=(const IteratorLease&) = delete;

    icu::BreakIterator& operator*() { return *iterator_; }

private:
    static std::unique_ptr<icu::BreakIterator>& slot() {
        // One slot per thread, so leases need no locking.
        thread_local std::unique_ptr<icu::BreakIterator> kept;
        return kept;
    }
    std::unique_ptr<icu::BreakIterator> iterator_;
};

// Steps over character boundaries. Two ASCII bytes in a row always have a boundary between
// them unless they are CR LF, so ASCII runs are walked without asking ICU; the break iterator
// is only bound when a non-ASCII byte comes near.
class GraphemeWalker {
public:
    explicit GraphemeWalker(std::string_view text) : text_(text), s_(bytesOf(text)) {}
    // The UText is closed only if it was opened.
    ~GraphemeWalker() {
        if (bound_) utext_close(&utext_);
    }
    GraphemeWalker(const GraphemeWalker&) = delete;
    GraphemeWalker& operator=(const GraphemeWalker&) = delete;

    // The boundary after `b`; b < size.
    std::size_t next(std::size_t b) {
        const std::size_t n = text_.size();
        // ASCII fast path: two ASCII bytes have a boundary between them, except CR LF, which is
        // one character, so CR LF starting at b gives b + 2.
        if (s_[b] < 0x80) {
            if (b + 1 == n) return n;
            if (s_[b + 1] < 0x80) return (s_[b] == '\r' && s_[b + 1] == '\n') ? b + 2 : b + 1;
        }
        // ICU positions are 32-bit, so longer texts step by scalar instead of by character.
        if (n > INT32_MAX) return nextScalar(b);
        auto& it = iterator();
        // When the iterator already stands at b, next() continues from there; otherwise
        // following() repositions it. The fast path never moves the iterator, so after ASCII steps
        // position_ lags and following() is used.
        std::int32_t r = position_ == b ? it.next() : it.following(static_cast<std::int32_t>(b));
        // DONE means no boundary remains, which is the end of the text.
        position_ = r == icu::BreakIterator::DONE ? n : static_cast<std::size_t>(r);
        return position_;
    }

    // The boundary before `b`; b > 0.
    std::size_t previous(std::size_t b) {
        if (s_[b - 1] < 0x80) {
            if (b == 1) return 0;
            if (s_[b - 2] < 0x80) return (s_[b - 2] == '\r' && s_[b - 1] == '\n') ? b - 2 : b - 1;
        }
        if (text_.size() > INT32_MAX) return previousScalar(b);
        auto& it = iterator();
        std::int32_t r =
            position_ == b ? it.previous() : it.preceding(static_cast<std::int32_t>(b));
        // DONE here means the start of the text.
        position_ = r == icu::BreakIterator::DONE ? 0 : static_cast<std::size_t>(r);
        return position_;
    }

    // The boundary `count` characters after `from` (the end when fewer remain).
    std::size_t advance(std::size_t from, std::size_t count) {
        while (count-- > 0 && from < text_.size()) from = next(from);
        return from;
    }
    std::size_t retreat(std::size_t from, std::size_t count) {
        while (count-- > 0 && from > 0) from = previous(from);
        return from;
    }

private:
    icu::BreakIterator& iterator() {
        if (!bound_) {
            // The lease and the UTF-8 UText are set up only when ICU is first needed, so pure
            // ASCII walks never touch ICU. The UText reads text_ in place, so the text must
            // outlive the walker.
            lease_.emplace();
            UErrorCode status = U_ZERO_ERROR;
            utext_openUTF8(&utext_, text_.data(), static_cast<std::int64_t>(text_.size()), &status);
            (**lease_).setText(&utext_, status);
            if (U_FAILURE(status)) fatal("cannot bind text to a break iterator");
            bound_ = true;
        }
        return **lease_;
    }

    // Beyond what ICU's 32-bit positions reach, fall back to scalar steps.
    std::size_t nextScalar(std::size_t b) const {
        decodeForward(text_, b);
        return b;
    }
    std::size_t previousScalar(std::size_t b) const {
        decodeBackward(text_, 0, b);
        return b;
    }

    std::string_view text_;
    const std::uint8_t* s_;
    std::optional<IteratorLease> lease_;
    UText utext_ = UTEXT_INITIALIZER;
    bool bound_ = false;
    // SIZE_MAX matches no boundary, so the first ICU call repositions with following() or
    // preceding().
    std::size_t position_ = SIZE_MAX;  // where the iterator stands, when known
};

std::size_t clampCount(std::ptrdiff_t count) {
    // Negative counts act as 0.
    return count < 0 ? 0 : static_cast<std::size_t>(count);
}

bool inSet(const CharacterSet& set, UChar32 c) {
    // An ill-formed sequence (-1) is in no set.
    return c >= 0 && set.contains(static_cast<char32_t>(c));
}

}  // namespace

bool isASCII(std::string_view text) {
    const char* p = text.data();
    std::size_t n = text.size();
    while (n >= 8) {
        std::uint64_t word;
        // memcpy reads eight bytes with no alignment demand, and the mask tests the top bit of all
        // eight at once.
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ULL) return false;
        p += 8;
        n -= 8;
    }
    while (n-- > 0)
        if (static_cast<unsigned char>(*p++) >= 0x80) return false;
    return true;
}

bool isValidUTF8(std::string_view text) {
    // Pure ASCII is valid without a per-scalar pass.
    if (isASCII(text)) return true;
    const auto* s = bytesOf(text);
    const auto n = static_cast<std::int64_t>(text.size());
    std::int64_t i = 0;
    while (i < n) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(s, i, n, c);
        if (c < 0) return false;
    }
    return true;
}

std::size_t characterCount(std::string_view text) {
    if (isASCII(text)) {
        // In ASCII each byte is a character, except CR LF pairs, which count once: a, CR, LF, b
        // gives 4 - 1 = 3.
        std::size_t crlf = 0;
        for (std::size_t i = 1; i < text.size(); ++i)
            if (text[i] == '\n' && text[i - 1] == '\r') ++crlf;
        return text.size() - crlf;
    }
    GraphemeWalker walker(text);
    std::size_t count = 0;
    for (std::size_t b = 0; b < text.size(); b = walker.next(b)) ++count;
    return count;
}

std::size_t characterOffset(std::string_view text, std::ptrdiff_t index) {
    // The byte offset of the index-th character; indexes past the end give text.size().
    return GraphemeWalker(text).advance(0, clampCount(index));
}

std::optional<std::string_view> characterAt(std::string_view text, std::ptrdiff_t index) {
    if (index < 0) return std::nullopt;
    GraphemeWalker walker(text);
    std::size_t start = walker.advance(0, static_cast<std::size_t>(index));
    // Past the last character, including any index on empty text.
    if (start == text.size()) return std::nullopt;
    return text.substr(start, walker.next(start) - start);
}

std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> result;
    GraphemeWalker walker(text);
    // Each view shares storage with text.
    for (std::size_t b = 0; b < text.size();) {
        std::size_t e = walker.next(b);
        result.push_back(text.substr(b, e - b));
        b = e;
    }
    return result;
}

void enumerateCharacters(std::string_view text,
                         const std::function<bool(std::string_view character)>& body) {
    GraphemeWalker walker(text);
    for (std::size_t b = 0; b < text.size();) {
        std::size_t e = walker.next(b);
        // A false return from body stops the walk early.
        if (!body(text.substr(b, e - b))) return;
        b = e;
    }
}

std::string_view prefix(std::string_view text, std::ptrdiff_t count) {
    return text.substr(0, GraphemeWalker(text).advance(0, clampCount(count)));
}

std::string_view suffix(std::string_view text, std::ptrdiff_t count) {
    // Retreats from the end by characters; asking for more than there are gives the whole text.
    return text.substr(GraphemeWalker(text).retreat(text.size(), clampCount(count)));
}

std::string_view dropFirst(std::string_view text, std::ptrdiff_t count) {
    return text.substr(GraphemeWalker(text).advance(0, clampCount(count)));
}

std::string_view dropLast(std::string_view text, std::ptrdiff_t count) {
    return text.substr(0, GraphemeWalker(text).retreat(text.size(), clampCount(count)));
}

std::string_view substring(std::string_view text, std::ptrdiff_t from, std::ptrdiff_t length) {
    GraphemeWalker walker(text);
    std::size_t start = walker.advance(0, clampCount(from));
    // The end is counted from start, so length is in characters too and is clamped at the text's
    // end.
    std::size_t end = walker.advance(start, clampCount(length));
    return text.substr(start, end - start);
}

namespace {

enum class Case { upper, lower };

std::string mapCase(std::string_view text, Case which) {
    std::string out;
    // ASCII letters differ from their other case by 32, so no ICU call is needed.
    if (isASCII(text)) {
        out.resize(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (which == Case::upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            if (which == Case::lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
            out[i] = c;
        }
        return out;
    }
    out.reserve(text.size());
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    // ICU takes a 32-bit length; longer text, like any ICU failure, comes back unchanged.
    if (text.size() > INT32_MAX) return std::string(text);
    icu::StringPiece piece(text.data(), static_cast<std::int32_t>(text.size()));
    // The empty locale name selects root case rules.
    if (which == Case::upper) icu::CaseMap::utf8ToUpper("", 0, piece, sink, nullptr, status);
    else icu::CaseMap::utf8ToLower("", 0, piece, sink, nullptr, status);
    if (U_FAILURE(status)) return std::string(text);
    return out;
}

bool isWhiteSpaceScalar(UChar32 c) {
    // Negative values from ill-formed bytes are never white space.
    return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
}

}  // namespace

std::string uppercased(std::string_view text) { return mapCase(text, Case::upper); }

std::string lowercased(std::string_view text) { return mapCase(text, Case::lower); }

std::string capitalized(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // A run of white space is copied; a word is title-cased as a whole string, which puts
        // its first scalar in title case and the rest in lower case.
        const std::size_t start = i;
        std::size_t probe = i;
        // The first scalar decides whether this run is white space or a word; ill-formed bytes
        // count as word bytes.
        const bool space = isWhiteSpaceScalar(decodeForward(text, probe));
        while (i < text.size()) {
            std::size_t j = i;
            if (isWhiteSpaceScalar(decodeForward(text, j)) != space) break;
            i = j;
        }
        auto run = text.substr(start, i - start);
        // Runs too long for ICU's 32-bit length are copied unchanged, like white space.
        if (space || run.size() > INT32_MAX) {
            out += run;
            continue;
        }
        std::string word;
        icu::StringByteSink<std::string> sink(&word);
        UErrorCode status = U_ZERO_ERROR;
        // Whole-string mode treats the run as one word. No break adjustment title-cases the first
        // scalar itself rather than the first cased letter. "hello WORLD" gives "Hello World".
        icu::CaseMap::utf8ToTitle(
            "", U_TITLECASE_WHOLE_STRING | U_TITLECASE_NO_BREAK_ADJUSTMENT, nullptr,
            icu::StringPiece(run.data(), static_cast<std::int32_t>(run.size())), sink, nullptr,
            status);
        // A failed mapping keeps the word as written.
        out += U_SUCCESS(status) ? std::string_view(word) : run;
    }
    return out;
}

bool isWhitespace(std::string_view character) {
    std::size_t i = 0;
    // Only the first scalar of the character is tested.
    return !character.empty() && isWhiteSpaceScalar(decodeForward(character, i));
}

std::string_view trimmingCharacters(std::string_view text, const CharacterSet& set) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t j = start;
        if (!inSet(set, decodeForward(text, j))) break;
        start = j;
    }
    std::size_t end = text.size();
    // The back scan stops at start, so text made wholly of set members ends as an empty view
    // without being scanned twice.
    while (end > start) {
        std::size_t j = end;
        // An ill-formed byte ends the trim on either side.
        if (!inSet(set, decodeBackward(text, start, j))) break;
        end = j;
    }
    return text.substr(start, end - start);
}

std::vector<std::string_view> components(std::string_view text, const CharacterSet& separators) {
    std::vector<std::string_view> parts;
    std::size_t partStart = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t j = i;
        if (inSet(separators, decodeForward(text, j))) {
            parts.push_back(text.substr(partStart, i - partStart));
            // Adjacent separators leave an empty part between them: "a,,b" split at commas gives
            // a, an empty part, and b.
            partStart = j;
        }
        i = j;
    }
    // The last part always goes in, so empty text yields one empty part.
    parts.push_back(text.substr(partStart));
    return parts;
}

void appendReplacingOccurrences(std::string& out, std::string_view text, std::string_view target,
                                std::string_view replacement) {
    // An empty target would match everywhere, so the text is copied as is.
    if (target.empty()) {
        out += text;
        return;
    }
    std::size_t copied = 0;
    for (auto at = text.find(target); at != std::string_view::npos;
         at = text.find(target, copied)) {
        out.append(text, copied, at - copied);
        out += replacement;
        // Searching resumes after the match, so matches do not overlap: "aaa" with target "aa"
        // replaces once and keeps the final a.
        copied = at + target.size();
    }
    out.append(text, copied);
}

std::string replacingOccurrences(std::string_view text, std::string_view target,
                                 std::string_view replacement) {
    std::string out;
    out.reserve(text.size());
    appendReplacingOccurrences(out, text, target, replacement);
    return out;
}

std::optional<std::string> addingPercentEncoding(std::string_view text,
                                                 const CharacterSet& allowed) {
    // Invalid UTF-8 is refused rather than escaped byte by byte.
    if (!isValidUTF8(text)) return std::nullopt;
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    std::size_t copied = 0;  // allowed characters are copied in runs, not one by one
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const auto byte = static_cast<unsigned char>(text[i]);
        // An ASCII byte is checked as itself. A multi-byte scalar is checked whole, and when it is
        // not allowed every one of its bytes is escaped: é becomes %C3%A9.
        const bool keep = byte < 0x80 ? (++i, allowed.contains(byte))
                                      : inSet(allowed, decodeForward(text, i));
        if (keep) continue;
        // Flushes the run of kept bytes before the escapes.
        out.append(text, copied, start - copied);
        for (std::size_t k = start; k < i; ++k) {
            const auto b = static_cast<unsigned char>(text[k]);
            const char escape[3] = {'%', hex[b >> 4], hex[b & 15]};
            out.append(escape, 3);
        }
        copied = i;
    }
    out.append(text, copied);
    return out;
}

std::optional<std::string> removingPercentEncoding(std::string_view text) {
    auto decoded = percentDecode(text);
    // The decoded bytes must also form valid UTF-8.
    if (!decoded || !isValidUTF8(*decoded)) return std::nullopt;
    return decoded;
}

std::int64_t stringHash(std::string_view text) {
    std::uint64_t h = 14695981039346656037ULL;
    // Each byte is mixed in by xor then multiply, wrapping modulo 2^64, and the result is the same
    // bits read as signed. Empty text returns the starting constant.
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return static_cast<std::int64_t>(h);
}

}  // namespace sys
