/*
 * Exercises JSONValue reading, lookup, lifetime and writing, and JSONEncoder on standard
 * containers. Text reaches fromData through read, and any rejected input must throw a sys::Error
 * with the Cocoa domain, the corrupt-read code and a fixed message. A lookup that misses returns a
 * value whose exists() is false instead of throwing, so [] chains and the as... accessors need no
 * checks.
 */
#include "System/Foundation/JSONValue.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "System/Foundation/Error.h"
#include "System/Foundation/JSONEncoder.h"

using sys::JSONValue;

namespace {

JSONValue read(const std::string& text) { return JSONValue::fromData(sys::Data::fromString(text)); }

TEST(JSONValue, ReadsArraysAndObjectsOnly) {
    EXPECT_EQ(read(R"({"a": 1})").type(), JSONValue::Type::object);
    EXPECT_EQ(read("[]").type(), JSONValue::Type::array);
    EXPECT_EQ(read(" \n[1, \"\\u00e9\", {\"x\": null}]\t").count(), 3u);
    // 512 nested arrays are accepted and the 513 case below is rejected, so 512 is the depth
    // limit. The count is 1 because the outer array holds one inner array.
    EXPECT_EQ(read(std::string(512, '[') + std::string(512, ']')).count(), 1u);

    struct Case {
        const char* what;
        std::string text;
    };
    // Only an array or object may stand at the top level, so bare scalars are rejected.
    const Case malformed[] = {
        {"empty", ""},
        {"bare number", "5"},
        {"bare string", "\"x\""},
        {"bare null", "null"},
        {"cut short", "{\"a\": [1, 2"},
        {"trailing comma", "[1,]"},
        {"trailing text", "{\"a\": 1} x"},
        {"single quotes", "{'a': 1}"},
        {"NaN literal", "[NaN]"},
        {"not UTF-8", "[\"caf\xe9\"]"},
        {"too deep", std::string(513, '[') + std::string(513, ']')},
        {"very deep and unclosed", std::string(200000, '[')},
    };
    for (const auto& c : malformed) {
        SCOPED_TRACE(c.what);
        // ADD_FAILURE runs only if read returns. An exception of another type would leave the
        // test.
        try {
            read(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const sys::Error& error) {
            EXPECT_EQ(error.domain(), sys::NSCocoaErrorDomain);
            EXPECT_EQ(error.code(), sys::NSPropertyListReadCorruptError);
            EXPECT_EQ(error.localizedDescription(),
                      "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
        }
    }
}

TEST(JSONValue, UntypedAccessNeverFails) {
    const JSONValue doc = read(R"({"name": "Lumeno", "count": 3, "ratio": 2.5, "whole": 4.0, "big": 1e30,
                                   "huge": 18446744073709551615, "on": true, "none": null,
                                   "list": [10, "x"], "nested": {"deep": {"value": -7}}})");
    EXPECT_EQ(doc["name"].asString(), "Lumeno");
    EXPECT_EQ(doc["count"].asInt64(), 3);
    EXPECT_EQ(doc["count"].asDouble(), 3.0);
    EXPECT_EQ(doc["ratio"].asDouble(), 2.5);
    // asInt64 answers only for whole values that fit in int64: 2.5 and 1e30 give nothing, 4.0
    // gives 4, and 18446744073709551615 is above the int64 maximum.
    EXPECT_EQ(doc["ratio"].asInt64(), std::nullopt);
    EXPECT_EQ(doc["whole"].asInt64(), 4);
    EXPECT_EQ(doc["big"].asInt64(), std::nullopt);
    EXPECT_EQ(doc["huge"].asInt64(), std::nullopt);
    EXPECT_EQ(doc["on"].asBool(), true);
    // A null member exists, which tells it apart from a missing one.
    EXPECT_TRUE(doc["none"].exists());
    EXPECT_TRUE(doc["none"].isNull());
    EXPECT_EQ(doc["list"][0].asInt64(), 10);
    EXPECT_EQ(doc["list"][1].asString(), "x");
    EXPECT_EQ(doc["nested"]["deep"]["value"].asInt64(), -7);
    EXPECT_EQ(doc.keys().size(), 10u);

    // Wrong types, missing members, indexes past the end: values that do not exist.
    EXPECT_EQ(doc["name"].asInt64(), std::nullopt);
    EXPECT_EQ(doc["count"].asString(), std::nullopt);
    EXPECT_FALSE(doc["missing"].exists());
    EXPECT_FALSE(doc["missing"]["deeper"][3].exists());
    EXPECT_FALSE(doc["list"][2].exists());
    EXPECT_FALSE(doc["name"][0].exists());
    EXPECT_EQ(doc["missing"].count(), 0u);
    EXPECT_FALSE(doc["list"].asObject().has_value());
    EXPECT_EQ(doc["list"].asArray()->size(), 2u);
    EXPECT_EQ(doc["nested"].asObject()->at("deep")["value"].asInt64(), -7);
}

TEST(JSONValue, MembersOutliveTheirDocument) {
    JSONValue inner;
    {
        const JSONValue doc = read(R"({"a": {"b": [1, 2, 3]}})");
        // inner is taken from doc and read after doc's scope ends, so a member must keep its data
        // alive on its own.
        inner = doc["a"]["b"];
    }
    EXPECT_EQ(inner[2].asInt64(), 3);
    EXPECT_EQ(inner.string(), "[1,2,3]");
}

TEST(JSONValue, WritesCompactTextAndRefusesWhatJSONCannotCarry) {
    // A member whose value does not exist is dropped when written, as "d" shows. string() writes
    // no blanks.
    const JSONValue built(JSONValue::Object{
        {"a", 1},
        {"b", JSONValue::Array{true, nullptr, "x\"y\n"}},
        {"c", 0.5},
        {"d", read("[]")["missing"]},  // left out
    });
    EXPECT_EQ(built.string(), R"({"a":1,"b":[true,null,"x\"y\n"],"c":0.5})");
    // Reading the written text back gives an equal value, so == compares content.
    EXPECT_EQ(read(built.string()), built);
    EXPECT_FALSE(read("[1]") == read("[2]"));

    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        try {
            JSONValue value(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const sys::Error& error) {
            EXPECT_EQ(error.code(), sys::NSCoderInvalidValueError);
        }
    }
    try {
        // The test only requires a throw from building or writing, so bytes that are not UTF-8
        // never reach the output.
        JSONValue(std::string("caf\xe9")).data();
        ADD_FAILURE() << "wrote a string that is not UTF-8";
    } catch (const sys::Error& error) {
        EXPECT_EQ(error.code(), sys::NSCoderInvalidValueError);
    }
}

TEST(JSONEncoder, EncodesStandardContainers) {
    const std::map<std::string, std::vector<int>> value{{"odd", {1, 3}}, {"even", {}}};
    // std::map orders its keys, so "even" comes first, and an empty vector writes [].
    EXPECT_EQ(sys::JSONEncoder().encode(value).string(), R"({"even":[],"odd":[1,3]})");
    EXPECT_EQ(sys::JSONEncoder().encode(std::vector<std::optional<std::string>>{"a", std::nullopt}).string(),
              R"(["a",null])");
    // The largest unsigned 64-bit value is written digit for digit.
    EXPECT_EQ(sys::JSONEncoder().encode(std::vector<unsigned long long>{18446744073709551615ull}).string(),
              "[18446744073709551615]");
}

}  // namespace
