/*
 * Checks the property list value type against its two encodings, XML and binary. Values are built
 * in memory, written with data, xmlData or binaryData, and read back with read, which can also
 * report the format it found; equality then compares the trees. The tests cover round trips, dates
 * kept exactly, strict errors for corrupt or hostile input, refusal of values a format cannot
 * carry, nesting bounded by maxDepth, typed accessors and reading files. sample, nestedArrays and
 * depthOf build and measure trees, and binaryDate and withNul craft broken binary input.
 */
#include "System/Foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "System/Foundation/Error.h"
#include "System/Foundation/URL.h"
#include "tests/support/PropertyListBytes.h"
#include "tests/support/TempHome.h"

using sys::Data;
using sys::Date;
using sys::PlistArray;
using sys::PlistDictionary;
using sys::PropertyList;

namespace {

// One of everything the formats carry, nested.
PlistDictionary sample(double dateSeconds) {
    // The explicit length of 10 keeps the leading NUL and the bytes after it; built from the
    // literal alone, the string would stop at the first NUL and be empty.
    std::string bytes("\0\x01\xff binary", 10);
    return PlistDictionary{
        {"bool", true},
        {"false", false},
        {"int", 42},
        {"negative", -7},
        {"max", std::numeric_limits<std::int64_t>::max()},
        {"min", std::numeric_limits<std::int64_t>::min()},
        {"real", 0.1},
        {"huge", 1e300},
        {"string", "Gr\u00fc\u00dfe \u2014 \U0001F600"},
        {"markup", "<a href=\"x\">&amp;</a> 'q'"},
        {"empty", ""},
        {"data", Data(bytes.data(), bytes.size())},
        {"date", Date::fromTimeIntervalSinceReferenceDate(dateSeconds)},
        {"list", PlistArray{1, "two", PlistArray{}, PlistDictionary{}}},
        {"nested", PlistDictionary{{"inner", PlistDictionary{{"deep", 3.5}}}}},
        {"key with spaces & symbols", "v"},
    };
}

// `depth` arrays, each holding the next; the innermost is empty.
PropertyList nestedArrays(std::size_t depth) {
    // The innermost empty array counts as level 1 and the loop wraps it depth - 1 more times, so
    // depth 3 gives [[[]]]; depth 0 also gives one empty array.
    PropertyList value = PlistArray{};
    for (std::size_t i = 1; i < depth; ++i) value = PlistArray{std::move(value)};
    return value;
}

// How deep arrays and dictionaries nest in a value.
std::size_t depthOf(const PropertyList& value) {
    // Scalars count 0, and each array or dictionary adds one level above its deepest child, so an
    // empty array is 1 and [[1]] is 2.
    std::size_t deepest = 0;
    if (auto items = value.getIf<PlistArray>())
        for (const auto& item : *items) deepest = std::max(deepest, depthOf(item));
    else if (auto dict = value.getIf<PlistDictionary>())
        for (const auto& [key, item] : *dict) deepest = std::max(deepest, depthOf(item));
    else
        return 0;
    return deepest + 1;
}

TEST(PropertyListTest, roundTripsThroughBothFormats) {
    struct Case {
        PropertyList::Format format;
        double dateSeconds;  // XML keeps whole seconds only
    } cases[] = {{PropertyList::Format::binary, 745000000.25},
                 {PropertyList::Format::xml, 745000000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format == PropertyList::Format::xml ? "xml" : "binary");
        PropertyList original(sample(c.dateSeconds));
        // read stores the format it recognised here, so each case can check it against the one
        // written.
        PropertyList::Format detected{};
        PropertyList back = PropertyList::read(original.data(c.format), &detected);
        EXPECT_EQ(detected, c.format);
        EXPECT_EQ(back, original);
    }
}

// The library hands dates out cut toward zero: before 2001 a second late, or after 2001 in
// its last second; any date could lose a microsecond at each read and write.
TEST(PropertyListTest, binaryDatesKeepTheirSecondsThroughEveryWrite) {
    // The negative values are dates before the reference date, and every fractional part would
    // drift if any write or read cut it.
    for (double seconds : {-1.5, -0.25, -1e9 + 0.123456, 725857445.001836, 745000000.25}) {
        SCOPED_TRACE(seconds);
        PropertyList value(Date::fromTimeIntervalSinceReferenceDate(seconds));
        // Each pass writes binary and reads it back, so even a microsecond lost per pass would add
        // up over a hundred passes.
        for (int write = 0; write < 100; ++write) value = PropertyList::read(value.binaryData());
        EXPECT_EQ(value.asDate()->timeIntervalSinceReferenceDate(), seconds);
    }
}

TEST(PropertyListTest, topLevelValuesNeedNotBeDictionaries) {
    const PropertyList values[] = {PropertyList("text"), PropertyList(PlistArray{1, 2}),
                                   PropertyList(12), PropertyList(false)};
    for (const auto& value : values) {
        SCOPED_TRACE(value.description());
        // Roots of any kind, not just dictionaries, must survive both formats.
        EXPECT_EQ(PropertyList::read(value.xmlData()), value);
        EXPECT_EQ(PropertyList::read(value.binaryData()), value);
    }
}

TEST(PropertyListTest, readsHandWrittenXML) {
    auto plist = PropertyList::read(
        Data::fromString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<plist version=\"1.0\"><dict>\n"
                         "  <key>Name</key><string>caf&#233; &amp; bar</string>\n"
                         "  <key>When</key><date>2024-01-02T03:04:05Z</date>\n"
                         "  <key>Count</key><integer>-12</integer>\n"
                         "  <key>Ratio</key><real>2.5</real>\n"
                         "  <key>Blob</key><data>aGVsbG8=</data>\n"
                         "  <key>On</key><true/>\n"
                         "</dict></plist>\n"));
    // Both the numeric character entity and &amp; must be decoded in the string.
    EXPECT_EQ(plist.find("Name")->asString(), "caf\u00e9 & bar");
    EXPECT_EQ(plist.find("When")->asDate()->timeIntervalSince1970(), 1704164645.0);
    EXPECT_EQ(plist.find("Count")->asInteger(), -12);
    EXPECT_EQ(plist.find("Ratio")->asDouble(), 2.5);
    EXPECT_EQ(plist.find("Blob")->asData()->string(), "hello");
    EXPECT_EQ(plist.find("On")->asBool(), true);
    // A missing key gives a null pointer rather than throwing.
    EXPECT_EQ(plist.find("Absent"), nullptr);
}

// A binary list of one date, given as the bits of its seconds.
std::string binaryDate(std::uint64_t bits) {
    // The support helper wraps one object, a fixed type byte followed by the eight big-endian
    // bytes of bits, into a binary list.
    return corvale::test::binaryList({"\x33" + corvale::test::bigEndianBytes(bits, 8)});
}

// A binary list whose string object has one byte swapped for a NUL, in a value and in a key.
Data withNul(const PropertyList& value, const std::string& marker) {
    // Only the first byte equal to the marker is replaced, and the edited bytes go back into Data
    // unchanged apart from that.
    Data data = value.binaryData();
    std::string bytes = data.string();
    bytes[bytes.find(marker)] = '\0';
    return Data::fromString(bytes);
}

TEST(PropertyListTest, corruptInputIsAClearError) {
    Data binary = PropertyList(sample(0)).binaryData();
    Data truncatedBinary(binary.bytes(), binary.count() / 2);
    Data xml = PropertyList(sample(0)).xmlData();
    Data truncatedXML(xml.bytes(), xml.count() / 2);
    std::string noise;
    // A fixed run of 200 bytes from a simple arithmetic step, so the noise case is the same on
    // every run.
    for (int i = 0; i < 200; ++i) noise += static_cast<char>((i * 37 + 11) & 0xff);
    // Every case must fail in read with the same domain, code and message, whatever the kind of
    // damage.
    const std::pair<const char*, Data> cases[] = {
        {"empty", Data()},
        {"plain text", Data::fromString("hello, world")},
        {"binary magic only", Data::fromString("bplist00")},
        {"binary magic and garbage", Data::fromString("bplist00 this is not a list at all.....")},
        {"truncated binary", truncatedBinary},
        {"truncated XML", truncatedXML},
        {"unclosed dictionary", Data::fromString("<plist><dict><key>a</key><integer>1</integer>")},
        {"noise", Data::fromString(noise)},
        {"JSON", Data::fromString("{\"a\": 1}")},
        {"NUL in a binary string", withNul(PropertyList("abc#def"), "#")},
        {"NUL in a binary key", withNul(PlistDictionary{{"ke#y", 1}}, "#")},
        {"NUL in a UTF-16 string", withNul(PropertyList("\u00e9#\u00e9"), "#")},
        {"NUL entity in XML", Data::fromString("<plist><string>a&#0;b</string></plist>")},
        // Text the writers could not write back whole is not text.
        {"Latin-1 byte in an XML string",
         Data::fromString("<plist><string>L\xf6we</string></plist>")},
        {"Latin-1 byte in an XML key",
         Data::fromString("<plist><dict><key>L\xf6we</key><true/></dict></plist>")},
        {"Latin-1 byte in a binary string",
         Data::fromString(corvale::test::binaryList({"\x54L\xf6we"}))},
        {"unpaired surrogate in a binary string",
         Data::fromString(corvale::test::binaryList({std::string("\x61\xD8\x00", 3)}))},
        // Dates the library turns into garbage, which no writer could write back.
        {"binary date far beyond 2069",
         Data::fromString(binaryDate(0x4630000000000000))},
        {"binary date that is not a number",
         Data::fromString(binaryDate(0x7FF8000000000000))},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        try {
            PropertyList::read(bytes);
            // Reaching this line means read accepted the input, which fails the case.
            FAIL() << "expected an error";
        } catch (const sys::Error& e) {
            EXPECT_EQ(e.domain(), sys::NSCocoaErrorDomain);
            EXPECT_EQ(e.code(), sys::NSPropertyListReadCorruptError);
            EXPECT_EQ(
                e.localizedDescription(),
                "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
        }
    }
}

TEST(PropertyListTest, valuesTheFormatsCannotCarryAreRefused) {
    // Each value must be refused by both writers with the write-invalid code, and by validate as
    // well.
    const std::pair<const char*, PropertyList> cases[] = {
        {"null", PropertyList()},
        {"null in an array", PlistArray{1, PropertyList()}},
        {"null in a dictionary", PlistDictionary{{"a", PlistDictionary{{"b", nullptr}}}}},
        {"distant future", Date::distantFuture()},
        {"NUL in a string", std::string("a\0b", 3)},
        // Never stored shortened: the binary writer would cut these at the first bad byte.
        {"Latin-1 file name", "/tmp/L\xf6we \xe9t\xe9.png"},
        {"Latin-1 key", PlistDictionary{{"a", PlistDictionary{{"L\xf6we", 1}}}}},
        {"overlong encoding", "\xC0\xAF"},
        {"encoded surrogate", "\xED\xA0\x80"},
        {"sequence cut off", "abc\xE2\x82"},
        {"one level too deep", nestedArrays(PropertyList::maxDepth + 1)},
        {"too deep inside a dictionary",
         PlistDictionary{{"a", nestedArrays(PropertyList::maxDepth)}}},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        for (auto format : {PropertyList::Format::xml, PropertyList::Format::binary}) {
            try {
                value.data(format);
                FAIL() << "expected an error";
            } catch (const sys::Error& e) {
                EXPECT_EQ(e.code(), sys::NSPropertyListWriteInvalidError);
            }
        }
        // validate must refuse the same values without writing anything.
        EXPECT_THROW(value.validate(), sys::Error);
    }
    // The full sample passes validate, so each refusal above comes from the one problem in its
    // case and not from the kinds of value used.
    EXPECT_NO_THROW(PropertyList(sample(0)).validate());
}

TEST(PropertyListTest, refusalsNameTheProblemAndThePlace) {
    try {
        // The message gives the reason and a dotted path from root down to the offending key.
        PropertyList(PlistDictionary{{"path", "/tmp/L\xf6we \xe9t\xe9.png"}}).binaryData();
        FAIL() << "expected an error";
    } catch (const sys::Error& e) {
        EXPECT_EQ(e.localizedDescription(),
                  "The property list couldn\u2019t be written: a string is not valid UTF-8 text "
                  "(at root.path).");
    }
    // validateKey applies the same text rules to a key alone: invalid UTF-8 and an embedded NUL
    // are refused, and well-formed non-ASCII text passes.
    EXPECT_THROW(PropertyList::validateKey("L\xf6we"), sys::Error);
    EXPECT_THROW(PropertyList::validateKey(std::string("a\0b", 3)), sys::Error);
    EXPECT_NO_THROW(PropertyList::validateKey("Gr\u00fc\u00dfe \U0001F600"));
}

TEST(PropertyListTest, theDeepestAcceptedListRoundTrips) {
    // At exactly maxDepth, both formats must write and read the list, and the tree read back must
    // have the same depth.
    PropertyList deepest = nestedArrays(PropertyList::maxDepth);
    for (auto format : {PropertyList::Format::xml, PropertyList::Format::binary}) {
        PropertyList back = PropertyList::read(deepest.data(format));
        EXPECT_EQ(depthOf(back), PropertyList::maxDepth);
        EXPECT_EQ(back, deepest);
    }
}

// Nesting is bounded before the parsing library sees the bytes: it recurses per level, and
// per path through shared objects, so these would exhaust its stack or expand without end.
TEST(PropertyListTest, hostileNestingIsRefusedBeforeParsing) {
    using namespace corvale::test;
    // Concatenates text the given number of times; times 0 gives an empty string.
    auto repeat = [](const std::string& text, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i) out += text;
        return out;
    };
    const std::size_t bound = PropertyList::maxDepth;
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t depth;  // of the list read; 0 when refused
    };
    // Cases with depth 0 must throw, and the others must read to a tree of exactly that depth. For
    // example, empty arrays inside one array give depth 2, and arrays inside a comment or CDATA
    // are only text, so the result stays at 1. In the modest shared case, object 0 refers three
    // times to the array at object 1, which holds a scalar twice, giving depth 2.
    const Case cases[] = {
        {"XML at the bound", nestedXMLArrays(bound, true), bound},
        {"XML one past the bound", nestedXMLArrays(bound + 1, true), 0},
        {"XML unclosed, 180,000 deep", nestedXMLArrays(180000, false), 0},
        {"XML dictionaries", "<plist>" + repeat("<dict><key>k</key>", bound + 1), 0},
        {"XML tags with attributes",
         "<plist>" + repeat("<array a=\"/>\">", bound / 2) + repeat("<dict\tb='x'>", bound), 0},
        {"XML empty arrays do not nest", "<plist><array>" + repeat("<array/><array />", bound) +
                                             "</array></plist>", 2},
        {"XML arrays inside a comment",
         "<plist><array><!-- " + repeat("<array>", 100000) + " --></array></plist>", 1},
        {"XML arrays inside CDATA text",
         "<plist><array><string><![CDATA[" + repeat("<array>", 100000) +
             "]]></string></array></plist>", 1},
        {"XML closing tags inside a comment or an instruction",
         "<plist>" + repeat("<array>", 300) + "<!--" + repeat("</array>", 300) + "-->" +
             "<?pi " + repeat("</array>", 300) + "?>" + repeat("<array>", 300), 0},
        {"XML closing tag inside a quoted value",
         "<plist>" + repeat("<array x=\"</array>\">", bound + 1), 0},
        {"binary at the bound", nestedBinaryCollections(bound), bound},
        {"binary one past the bound", nestedBinaryCollections(bound + 1), 0},
        {"binary sets", nestedBinaryCollections(bound + 1, 0xC0), 0},
        {"binary 87,500 deep", nestedBinaryCollections(87500), 0},
        {"binary dictionary holding itself",
         binaryList({binaryCollection({1, 0}, 0xD0), "\x51k"}), 0},
        {"binary arrays holding each other",
         binaryList({binaryCollection({1}), binaryCollection({0})}), 0},
        {"binary shared arrays standing for 2^40 values", sharedArrayBomb(40), 0},
        {"binary shared array, modestly",
         binaryList({binaryCollection({1, 1, 1}), binaryCollection({2, 2}), "\x10\x07"}), 2},
        {"binary reference to a missing object", binaryList({binaryCollection({5})}), 0},
        {"binary object table past the end",
         binaryList({"\x09"}).substr(0, 9) + std::string(32, '\x01'), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            PropertyList value = PropertyList::read(Data::fromString(c.bytes));
            // A successful read must give exactly the depth the case expects.
            EXPECT_EQ(depthOf(value), c.depth);
        } catch (const sys::Error& e) {
            // A throw is allowed only where depth 0 was expected; otherwise the library's debug
            // description from userInfo is printed with the failure.
            EXPECT_EQ(c.depth, 0u) << e.userInfo().at("NSDebugDescription");
            EXPECT_EQ(e.code(), sys::NSPropertyListReadCorruptError);
        }
    }
}

TEST(PropertyListTest, typedReadsAnswerOnlyTheirKind) {
    PropertyList integer(7), real(2.9), boolean(true), text("7");
    EXPECT_EQ(integer.asInteger(), 7);
    EXPECT_EQ(integer.asDouble(), 7.0);
    // A real converts to an integer, 2.9 giving 2, but only when it fits: 1e30 and NaN give no
    // value, and booleans and numeric text are never integers.
    EXPECT_EQ(real.asInteger(), 2);
    EXPECT_FALSE(boolean.asInteger().has_value());
    EXPECT_FALSE(text.asInteger().has_value());
    EXPECT_FALSE(integer.asString().has_value());
    EXPECT_FALSE(PropertyList(1e30).asInteger().has_value());
    EXPECT_FALSE(PropertyList(std::nan("")).asInteger().has_value());
    EXPECT_TRUE(PropertyList().isNull());
    EXPECT_TRUE(PropertyList(nullptr).isNull());
    // Unsigned and float inputs are stored as the integer and real kinds.
    EXPECT_TRUE(PropertyList(3u).isInteger());
    EXPECT_TRUE(PropertyList(1.5f).isReal());
    EXPECT_EQ(PropertyList(PlistDictionary{{"k", "v"}}).description(), "{\"k\" = \"v\"}");
}

// home() is the directory these tests write their files under.
class PropertyListFileTest : public corvale::test::TempHome {};

TEST_F(PropertyListFileTest, readsFilesAndReportsMissingOnes) {
    auto path = home() / "list.plist";
    // The file is written as XML, and contentsOf must read it back equal to the in-memory sample.
    PropertyList(sample(0)).xmlData().write(sys::URL::fileURLWithPath(path.string(), false));
    EXPECT_EQ(PropertyList::contentsOf(sys::URL::fileURLWithPath(path.string(), false)),
              PropertyList(sample(0)));
    try {
        // A path that was never written must fail with the no-such-file code, not the corrupt-data
        // code.
        PropertyList::contentsOf(
            sys::URL::fileURLWithPath((home() / "none.plist").string(), false));
        FAIL() << "expected an error";
    } catch (const sys::Error& e) {
        EXPECT_EQ(e.code(), sys::NSFileReadNoSuchFileError);
    }
}

}  // namespace
