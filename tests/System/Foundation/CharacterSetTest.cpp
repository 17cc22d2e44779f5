/*
 * Checks the named character sets, sets built from text and inverted sets by probing contains()
 * with code points that must be inside and code points that must be outside.
 */
#include "System/Foundation/CharacterSet.h"

#include <gtest/gtest.h>

namespace {

using sys::CharacterSet;

TEST(CharacterSet, NamedSets) {
    struct Case {
        const char* name;
        const CharacterSet& set;
        std::u32string in, out;
    };
    const Case cases[] = {
        {"whitespaces", CharacterSet::whitespaces(), U" \t\u00A0\u1680\u2003\u202F\u3000",
         U"\n\r\u000B\u0085\u2028\u200Ba"},
        {"newlines", CharacterSet::newlines(), U"\n\u000B\u000C\r\u0085\u2028\u2029",
         U" \t\u00A0a"},
        {"whitespacesAndNewlines", CharacterSet::whitespacesAndNewlines(),
         U" \t\n\u000B\u000C\r\u0085\u00A0\u2028\u2029\u3000", U"a\u200B\uFEFF_"},
        {"alphanumerics", CharacterSet::alphanumerics(), U"aZ09éж日\u0301\u0661", U" _-!\u00A0"},
        {"urlQueryAllowed", CharacterSet::urlQueryAllowed(), U"aZ09-._~!$&'()*+,;=:@/?",
         U" \"#%<>[\\]^`{|}é"},
        {"urlPathAllowed", CharacterSet::urlPathAllowed(), U"aZ09-._~!$&'()*+,=:@/", U" ;?#%é"},
        {"urlFragmentAllowed", CharacterSet::urlFragmentAllowed(), U"a/?:@;", U" #%"},
        {"urlHostAllowed", CharacterSet::urlHostAllowed(), U"a:;[]", U"/?@ #"},
        {"urlUserAllowed", CharacterSet::urlUserAllowed(), U"a;=", U":@/ "},
        {"urlPasswordAllowed", CharacterSet::urlPasswordAllowed(), U"a;=", U":@/ "},
    };
    for (const auto& c : cases) {
        // The code point is printed in hex after the set name, so a failure names the exact
        // character, such as "whitespaces U+a0".
        for (char32_t ch : c.in) EXPECT_TRUE(c.set.contains(ch)) << c.name << " U+" << std::hex << static_cast<std::uint32_t>(ch);
        for (char32_t ch : c.out) EXPECT_FALSE(c.set.contains(ch)) << c.name << " U+" << std::hex << static_cast<std::uint32_t>(ch);
    }
}

TEST(CharacterSet, FromCharactersAndInverted) {
    // The trailing byte \xFF is not valid UTF-8, and the check below that U+FFFD stays outside
    // shows it is not turned into a replacement character.
    auto set = CharacterSet::characters("aé\U0001F600\xFF");
    for (char32_t c : std::u32string(U"aé\U0001F600")) EXPECT_TRUE(set.contains(c));
    for (char32_t c : std::u32string(U"be\uFFFD")) EXPECT_FALSE(set.contains(c));

    // inverted() is called on the named set and returns a new set holding every code point the
    // original lacks.
    auto notAlnum = CharacterSet::alphanumerics().inverted();
    EXPECT_TRUE(notAlnum.contains(U'#'));
    EXPECT_TRUE(notAlnum.contains(U' '));
    EXPECT_FALSE(notAlnum.contains(U'a'));
    EXPECT_FALSE(notAlnum.contains(U'日'));
    // Inverting a copy leaves the original alone.
    EXPECT_TRUE(CharacterSet::alphanumerics().contains(U'a'));
    // A copy of an inverted set keeps the inverted membership.
    auto copy = notAlnum;
    EXPECT_TRUE(copy.contains(U'#'));
}

}  // namespace
