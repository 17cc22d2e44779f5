/*
 * Tests the product catalogue MyAppsId and its issue addresses MyAppsIssue. It checks that raw
 * values round trip, that each product's card data and localization keys have the right shape, and
 * that an issue address is matched only exactly. unset is the special case: last in allCases, raw
 * value 0, and no card data. Every other case is a product.
 */
#include "CorvaleKit/foundation/MyAppsId.h"

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

namespace {

using corvale::MyAppsCardForm;
using corvale::MyAppsId;
using corvale::MyAppsIssue;

TEST(MyAppsId, rawValuesMapBackToTheirCases) {
    const auto& all = MyAppsId::allCases();
    // Nine cases: eight products, plus unset, which allCases lists last.
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all.back(), MyAppsId::unset);
    EXPECT_EQ(all.back().rawValue(), 0);
    EXPECT_EQ(all.back().description(), "⚠️ Unset");

    // A set keeps only distinct values, so two products sharing an identifier would leave fewer
    // than eight.
    std::set<std::int64_t> identifiers;
    for (const auto id : all) {
        EXPECT_EQ(MyAppsId::fromRawValue(id.rawValue()), id);
        if (id == MyAppsId::unset) continue;
        EXPECT_GE(id.rawValue(), 1'000'000'000) << id.description();  // ten digits
        EXPECT_LE(id.rawValue(), 9'999'999'999) << id.description();
        identifiers.insert(id.rawValue());
    }
    EXPECT_EQ(identifiers.size(), 8u);  // all distinct

    // A short value, a negative one and a ten-digit negative one all give no case, so fromRawValue
    // accepts only listed identifiers.
    for (const std::int64_t raw : {std::int64_t{1}, std::int64_t{-1}, std::int64_t{-6472015384}})
        EXPECT_EQ(MyAppsId::fromRawValue(raw), std::nullopt) << raw;

    // Building the set needs std::hash<MyAppsId>; all nine cases stay separate entries.
    const std::unordered_set<MyAppsId> set(all.begin(), all.end());
    EXPECT_EQ(set.size(), 9u);
    EXPECT_TRUE(set.count(MyAppsId::lumeno));
}

TEST(MyAppsId, everyProductCarriesItsCardColumns) {
    int singleScreenshot = 0;
    for (const auto id : MyAppsId::allCases()) {
        if (id == MyAppsId::unset) {
            EXPECT_EQ(id.cardName(), "");
            EXPECT_TRUE(id.screenshots().empty());
            EXPECT_EQ(id.issue(), std::nullopt);
            continue;
        }
        const auto name = id.cardName();
        // The description ends with a blank and the card name, so the card name can be checked
        // against it.
        EXPECT_TRUE(id.description().ends_with(" " + name)) << id.description();
        EXPECT_TRUE(id.icon().starts_with("appIcon_")) << id.icon();
        const auto shots = id.screenshots();
        EXPECT_FALSE(shots.empty());
        // Screenshot names are numbered in order from 1, so the n-th name must end in "-" followed
        // by n+1.
        for (std::size_t n = 0; n < shots.size(); ++n)
            EXPECT_TRUE(shots[n].starts_with("md-") && shots[n].ends_with("-" + std::to_string(n + 1)))
                << shots[n];
        EXPECT_EQ(id.subtitleKey(), "maText" + name + "SubTitle");
        EXPECT_EQ(id.featuresKey(), "maText" + name + "Features");
        if (id.cardForm() == MyAppsCardForm::singleScreenshot) ++singleScreenshot;
        ASSERT_TRUE(id.issue());
        EXPECT_EQ(MyAppsIssue::fromRawValue(id.issue()->rawValue()), id.issue());
    }
    // Exactly one product uses the single-screenshot card form.
    EXPECT_EQ(singleScreenshot, 1);
    EXPECT_EQ(MyAppsId(MyAppsId::lumeno).cardName(), "Lumeno");
}

TEST(MyAppsIssue, onlyTheExactAddressNamesATracker) {
    const MyAppsIssue issue = MyAppsIssue::lumeno;
    // The issue's raw value is its address, and the lookup below goes the other way.
    const std::string address = issue.rawValue();
    EXPECT_TRUE(address.starts_with("https://")) << address;
    EXPECT_TRUE(address.ends_with("/issues")) << address;
    EXPECT_EQ(MyAppsIssue::fromRawValue(address), MyAppsIssue::lumeno);
    std::string upper = address;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Matching is exact: a trailing slash, a change of case or an empty string finds no issue.
    for (const std::string& other : {address + "/", upper, std::string()})
        EXPECT_EQ(MyAppsIssue::fromRawValue(other), std::nullopt) << other;
}

}  // namespace
