/*
 * Writes byte sequences to files in a temporary home and reads them back as text. Each read checks
 * both the decoded text and the encoding reported through the optional out-parameter. Input that
 * cannot be decoded must throw a sys::Error with code 264. A missing file must throw the
 * no-such-file read error. The last test decodes raw data with a given encoding: the wrong byte
 * order still yields text, but invalid UTF-8 yields nullopt.
 */
#include "System/Foundation/StringEncoding.h"

#include "System/Foundation/Error.h"
#include "tests/support/TempHome.h"

using corvale::test::TempHome;

namespace {

class StringEncodingTest : public TempHome {};

TEST_F(StringEncodingTest, DetectsTheEncodingOfAFile) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> text;  // nullopt: the encoding cannot be told
        sys::StringEncoding encoding = sys::StringEncoding::utf8;
    };
    // Inputs that begin with a byte-order mark choose their encoding, and the mark is dropped from
    // the text. The empty file decodes to empty text as UTF-8. Overlong or surrogate UTF-8,
    // odd-length or lone-surrogate UTF-16, and out-of-range UTF-32 all fail rather than being
    // guessed.
    const Case cases[] = {
        {"utf8", "h\xc3\xa9llo", "h\xc3\xa9llo"},
        {"utf8 with mark", "\xef\xbb\xbfhi", "hi"},
        {"empty", "", ""},
        {"utf16 little endian", std::string("\xff\xfeh\0i\0", 6), "hi",
         sys::StringEncoding::utf16LittleEndian},
        {"utf16 big endian", std::string("\xfe\xff\0h\0\xe9", 6), "h\xc3\xa9",
         sys::StringEncoding::utf16BigEndian},
        {"utf16 surrogate pair", std::string("\xff\xfe\x3d\xd8\x00\xde", 6), "\xf0\x9f\x98\x80",
         sys::StringEncoding::utf16LittleEndian},
        {"utf32 little endian", std::string("\xff\xfe\0\0h\0\0\0", 8), "h",
         sys::StringEncoding::utf32LittleEndian},
        {"utf32 big endian", std::string("\0\0\xfe\xff\0\x01\xf6\x00", 8), "\xf0\x9f\x98\x80",
         sys::StringEncoding::utf32BigEndian},
        {"latin-1 bytes", "caf\xe9", std::nullopt},
        {"overlong utf8", "\xc0\xaf", std::nullopt},
        {"utf8 surrogate", "\xed\xa0\x80", std::nullopt},
        {"odd utf16", std::string("\xff\xfeh", 3), std::nullopt},
        {"lone utf16 surrogate", std::string("\xff\xfe\x3d\xd8h\0", 6), std::nullopt},
        {"utf32 past the last code point", std::string("\0\0\xfe\xff\0\x11\0\0", 8), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file named after the case. writeFile returns the path, which
        // becomes a file URL.
        auto url = sys::URL::fileURLWithPath(writeFile(c.name, c.bytes).string());
        if (!c.text) {
            try {
                sys::stringWithContentsOfURL(url);
                ADD_FAILURE() << "read as text";
            } catch (const sys::Error& e) {
                EXPECT_EQ(e.code(), 264);
            }
            // A nullopt case has nothing more to check, whether or not the read threw.
            continue;
        }
        // Value-initialised, so the comparison stays defined even if the call never writes the
        // out-parameter.
        sys::StringEncoding used{};
        EXPECT_EQ(sys::stringWithContentsOfURL(url, &used), *c.text);
        EXPECT_EQ(used, c.encoding);
    }
}

TEST_F(StringEncodingTest, MissingFileIsAReadError) {
    auto url = sys::URL::fileURLWithPath((home() / "missing.txt").string());
    try {
        sys::stringWithContentsOfURL(url);
        ADD_FAILURE() << "a missing file read";
    } catch (const sys::Error& e) {
        EXPECT_EQ(e.code(), sys::NSFileReadNoSuchFileError);
    }
}

TEST(StringEncoding, DecodeWithAGivenEncoding) {
    auto data = sys::Data::fromString(std::string("h\0i\0", 4));
    EXPECT_EQ(sys::decodeText(data, sys::StringEncoding::utf16LittleEndian), "hi");
    EXPECT_EQ(sys::decodeText(data, sys::StringEncoding::utf16BigEndian),
              "\xe6\xa0\x80\xe6\xa4\x80");
    EXPECT_EQ(sys::decodeText(sys::Data::fromString("\xff"), sys::StringEncoding::utf8),
              std::nullopt);
}

}  // namespace
