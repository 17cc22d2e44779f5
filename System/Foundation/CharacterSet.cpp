/*
 * Builds immutable Unicode scalar sets on top of ICU's UnicodeSet. The named sets come from ICU
 * patterns. The URL sets and characters() come from the scalars of a UTF-8 string, and inverted()
 * comes from the complement of an existing set. Every set goes through frozen() before a
 * CharacterSet wraps it, and wrappers share it by shared_ptr, so copies never duplicate the ICU
 * data. The constructor copies ASCII membership into a 128-bit mask, which contains() reads before
 * falling back to ICU. Each named set is a function-local static, built on its first call.
 */
#include "System/Foundation/CharacterSet.h"

#include <string>

#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "System/Base/Fatal.h"

namespace sys {

// Holds the ICU set behind the pointer the header declares; it is written only before it is
// frozen.
struct CharacterSet::Impl {
    icu::UnicodeSet set;
};

namespace {

// Takes the set by value and moves it in, then freezes it. No code here thaws a set in place;
// inverted() works on a clone instead.
std::shared_ptr<const CharacterSet::Impl> frozen(icu::UnicodeSet set) {
    auto impl = std::make_shared<CharacterSet::Impl>();
    impl->set = std::move(set);
    impl->set.freeze();  // a frozen set is immutable and safe to read from any thread
    return impl;
}

// Parses a pattern written in invariant characters (US_INV). It is only called with this file's
// literal patterns, so a pattern ICU rejects ends the process through fatal().
icu::UnicodeSet fromPattern(const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeSet set(icu::UnicodeString(pattern, -1, US_INV), status);
    if (U_FAILURE(status)) fatal(std::string("bad built-in character set pattern: ") + pattern);
    return set;
}

icu::UnicodeSet fromCharacters(std::string_view text) {
    icu::UnicodeSet set;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        UChar32 c;
        // U8_NEXT advances i past one sequence and yields a negative c for ill-formed bytes, which
        // are dropped; a repeated scalar simply merges into the set.
        U8_NEXT(s, i, length, c);
        if (c >= 0) set.add(c);
    }
    return set;
}

// The unreserved characters and sub-delimiters that every URL part allows.
const std::string kURLCommon =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,=";

}  // namespace

CharacterSet::CharacterSet(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {
    // Bit c of the mask lives in word c >> 6 at position c & 63: for 'A' (65) that is word 1, bit
    // 1.
    for (UChar32 c = 0; c < 128; ++c)
        if (impl_->set.contains(c)) ascii_[c >> 6] |= std::uint64_t{1} << (c & 63);
}

CharacterSet::~CharacterSet() = default;
CharacterSet::CharacterSet(const CharacterSet&) = default;
CharacterSet& CharacterSet::operator=(const CharacterSet&) = default;

const CharacterSet& CharacterSet::whitespaces() {
    static const CharacterSet set(frozen(fromPattern("[\\p{Zs}\\u0009]")));
    return set;
}

const CharacterSet& CharacterSet::newlines() {
    static const CharacterSet set(frozen(fromPattern("[\\u000A-\\u000D\\u0085\\u2028\\u2029]")));
    return set;
}

const CharacterSet& CharacterSet::whitespacesAndNewlines() {
    static const CharacterSet set(frozen(fromPattern("[\\p{Z}\\u0009-\\u000D\\u0085]")));
    return set;
}

const CharacterSet& CharacterSet::alphanumerics() {
    static const CharacterSet set(frozen(fromPattern("[\\p{L}\\p{M}\\p{N}]")));
    return set;
}

const CharacterSet& CharacterSet::urlQueryAllowed() {
    // Each URL set is the shared unreserved and sub-delimiter characters plus the delimiters that
    // part may carry literally; the query and fragment sets hold the same characters.
    static const CharacterSet set = characters(kURLCommon + "/:;?@");
    return set;
}

const CharacterSet& CharacterSet::urlPathAllowed() {
    static const CharacterSet set = characters(kURLCommon + "/:@");
    return set;
}

const CharacterSet& CharacterSet::urlFragmentAllowed() {
    static const CharacterSet set = characters(kURLCommon + "/:;?@");
    return set;
}

const CharacterSet& CharacterSet::urlHostAllowed() {
    static const CharacterSet set = characters(kURLCommon + ":;[]");
    return set;
}

const CharacterSet& CharacterSet::urlUserAllowed() {
    static const CharacterSet set = characters(kURLCommon + ";");
    return set;
}

const CharacterSet& CharacterSet::urlPasswordAllowed() {
    static const CharacterSet set = characters(kURLCommon + ";");
    return set;
}

CharacterSet CharacterSet::characters(std::string_view text) {
    return CharacterSet(frozen(fromCharacters(text)));
}

bool CharacterSet::contains(char32_t scalar) const {
    // ASCII scalars are answered from the mask built at construction, for example bit 1 of
    // ascii_[1] for 'A'; every other scalar goes to the ICU set.
    if (scalar < 128) return (ascii_[scalar >> 6] >> (scalar & 63)) & 1;
    return impl_->set.contains(static_cast<UChar32>(scalar));
}

CharacterSet CharacterSet::inverted() const {
    // A frozen set cannot change, so the complement is taken on a thawed clone owned by the
    // unique_ptr. The result is moved into a new frozen set, and the shared original stays
    // untouched.
    std::unique_ptr<icu::UnicodeSet> set(impl_->set.cloneAsThawed());
    set->complement();
    return CharacterSet(frozen(std::move(*set)));
}

}  // namespace sys
