#include "System/Foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "System/Foundation/Error.h"
#include "System/Foundation/URL.h"
#include "tests/support/TempHome.h"

using sys::Data;
using sys::Date;
using sys::PlistArray;
using sys::PlistDictionary;
using sys::PropertyList;

namespace {

// One of everything the formats carry, nested.
PlistDictionary sample(double dateSeconds) {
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

TEST(PropertyListTest, roundTripsThroughBothFormats) {
    struct Case {
        PropertyList::Format format;
        double dateSeconds;  // XML keeps whole seconds only
    } cases[] = {{PropertyList::Format::binary, 745000000.25},
                 {PropertyList::Format::xml, 745000000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format == PropertyList::Format::xml ? "xml" : "binary");
        PropertyList original(sample(c.dateSeconds));
        PropertyList::Format detected{};
        PropertyList back = PropertyList::read(original.data(c.format), &detected);
        EXPECT_EQ(detected, c.format);
        EXPECT_EQ(back, original);
    }
}

TEST(PropertyListTest, topLevelValuesNeedNotBeDictionaries) {
    const PropertyList values[] = {PropertyList("text"), PropertyList(PlistArray{1, 2}),
                                   PropertyList(12), PropertyList(false)};
    for (const auto& value : values) {
        SCOPED_TRACE(value.description());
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
    EXPECT_EQ(plist.find("Name")->asString(), "caf\u00e9 & bar");
    EXPECT_EQ(plist.find("When")->asDate()->timeIntervalSince1970(), 1704164645.0);
    EXPECT_EQ(plist.find("Count")->asInteger(), -12);
    EXPECT_EQ(plist.find("Ratio")->asDouble(), 2.5);
    EXPECT_EQ(plist.find("Blob")->asData()->string(), "hello");
    EXPECT_EQ(plist.find("On")->asBool(), true);
    EXPECT_EQ(plist.find("Absent"), nullptr);
}

// A binary list whose string object has one byte swapped for a NUL, in a value and in a key.
Data withNul(const PropertyList& value, const std::string& marker) {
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
    for (int i = 0; i < 200; ++i) noise += static_cast<char>((i * 37 + 11) & 0xff);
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
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        try {
            PropertyList::read(bytes);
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
    const std::pair<const char*, PropertyList> cases[] = {
        {"null", PropertyList()},
        {"null in an array", PlistArray{1, PropertyList()}},
        {"null in a dictionary", PlistDictionary{{"a", PlistDictionary{{"b", nullptr}}}}},
        {"distant future", Date::distantFuture()},
        {"NUL in a string", std::string("a\0b", 3)},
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
        EXPECT_THROW(value.validate(), sys::Error);
    }
    EXPECT_NO_THROW(PropertyList(sample(0)).validate());
}

TEST(PropertyListTest, typedReadsAnswerOnlyTheirKind) {
    PropertyList integer(7), real(2.9), boolean(true), text("7");
    EXPECT_EQ(integer.asInteger(), 7);
    EXPECT_EQ(integer.asDouble(), 7.0);
    EXPECT_EQ(real.asInteger(), 2);
    EXPECT_FALSE(boolean.asInteger().has_value());
    EXPECT_FALSE(text.asInteger().has_value());
    EXPECT_FALSE(integer.asString().has_value());
    EXPECT_FALSE(PropertyList(1e30).asInteger().has_value());
    EXPECT_FALSE(PropertyList(std::nan("")).asInteger().has_value());
    EXPECT_TRUE(PropertyList().isNull());
    EXPECT_TRUE(PropertyList(nullptr).isNull());
    EXPECT_TRUE(PropertyList(3u).isInteger());
    EXPECT_TRUE(PropertyList(1.5f).isReal());
    EXPECT_EQ(PropertyList(PlistDictionary{{"k", "v"}}).description(), "{\"k\" = \"v\"}");
}

class PropertyListFileTest : public corvale::test::TempHome {};

TEST_F(PropertyListFileTest, readsFilesAndReportsMissingOnes) {
    auto path = home() / "list.plist";
    PropertyList(sample(0)).xmlData().write(sys::URL::fileURLWithPath(path.string(), false));
    EXPECT_EQ(PropertyList::contentsOf(sys::URL::fileURLWithPath(path.string(), false)),
              PropertyList(sample(0)));
    try {
        PropertyList::contentsOf(
            sys::URL::fileURLWithPath((home() / "none.plist").string(), false));
        FAIL() << "expected an error";
    } catch (const sys::Error& e) {
        EXPECT_EQ(e.code(), sys::NSFileReadNoSuchFileError);
    }
}

}  // namespace
