#include "System/Foundation/TypedDefaults.h"

#include <gtest/gtest.h>

#include "tests/support/TempHome.h"
#include "tests/support/TestBundle.h"

namespace {

using sys::DefaultsKey;
using sys::PropertyList;
using sys::UserDefaults;

class TypedDefaultsTest : public corvale::test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        corvale::test::useMainBundle(home() / "App.app", corvale::test::bundleIdentifierEntry("com.example.typed"));
    }
    void TearDown() override {
        UserDefaults::resetStandardUserDefaults();
        TempHome::TearDown();
    }

    // What a later launch sees: the file, without this process's memory.
    static void relaunch() {
        ASSERT_TRUE(UserDefaults::standard().synchronize());
        UserDefaults::resetStandardUserDefaults();
    }
};

TEST_F(TypedDefaultsTest, makingAKeyRegistersItsDefault) {
    auto& defaults = UserDefaults::standard();
    EXPECT_FALSE(defaults.objectForKey("launches"));
    const DefaultsKey<std::int64_t> launches("launches", 5);
    EXPECT_EQ(defaults.objectForKey("launches"), PropertyList(5));
    EXPECT_EQ(launches.value(), 5);
    // Registration is kept in memory only; nothing was written.
    EXPECT_TRUE(defaults.persistentDomain().empty());

    const DefaultsKey<std::optional<std::string>> note("note");
    EXPECT_FALSE(defaults.objectForKey("note"));
    EXPECT_EQ(note.value(), std::nullopt);
}

TEST_F(TypedDefaultsTest, valuesOfEachTypePersistAcrossLaunches) {
    const DefaultsKey<std::int64_t> count("count", 0);
    const DefaultsKey<bool> flag("flag", false);
    const DefaultsKey<double> ratio("ratio", 0.5);
    const DefaultsKey<std::string> name("name", "none");
    const DefaultsKey<std::optional<sys::Date>> when("when");
    const DefaultsKey<std::optional<sys::URL>> folder("folder");
    const DefaultsKey<std::optional<sys::URL>> page("page");
    const auto date = sys::Date::fromTimeIntervalSince1970(1700000000);
    const auto folderURL = sys::URL::fileURLWithPath("/tmp/some folder", true);
    const auto pageURL = *sys::URL::string("https://example.com/a?b=c");

    count.set(3);
    flag.set(true);
    ratio.set(2.25);
    name.set("Ada");
    when.set(date);
    folder.set(folderURL);
    page.set(pageURL);
    relaunch();

    EXPECT_EQ(count.value(), 3);
    EXPECT_TRUE(flag.value());
    EXPECT_EQ(ratio.value(), 2.25);
    EXPECT_EQ(name.value(), "Ada");
    EXPECT_EQ(when.value(), date);
    ASSERT_TRUE(folder.value());
    EXPECT_EQ(folder.value()->path(), folderURL.path());
    EXPECT_EQ(page.value(), pageURL);
    // Numbers and booleans are stored as the platform's plain values.
    EXPECT_EQ(UserDefaults::standard().objectForKey("count"), PropertyList(3));
    EXPECT_EQ(UserDefaults::standard().objectForKey("flag"), PropertyList(true));
}

TEST_F(TypedDefaultsTest, resetAndAbsentValuesReadAsTheDefault) {
    const DefaultsKey<std::int64_t> count("count", 7);
    const DefaultsKey<std::optional<sys::Date>> when("when");
    count.set(1);
    when.set(sys::Date::now());
    count.reset();
    when.set(std::nullopt);
    EXPECT_EQ(count.value(), 7);
    EXPECT_EQ(when.value(), std::nullopt);
    EXPECT_FALSE(UserDefaults::standard().persistentDomain().count("when"));
}

TEST_F(TypedDefaultsTest, aStoredValueOfAnotherTypeReadsAsTheDefault) {
    auto& defaults = UserDefaults::standard();
    const DefaultsKey<std::int64_t> count("count", 4);
    const DefaultsKey<bool> flag("flag", false);
    const DefaultsKey<std::string> name("name", "none");
    defaults.setObject("twelve", "count");
    defaults.setObject(1, "flag");  // numbers and booleans stand in for each other
    defaults.setObject(3.5, "name");
    EXPECT_EQ(count.value(), 4);
    EXPECT_TRUE(flag.value());
    EXPECT_EQ(name.value(), "none");
}

TEST_F(TypedDefaultsTest, theDefaultComesBackAfterTheStandardDefaultsStartAgain) {
    const DefaultsKey<bool> flag("flag", true);
    UserDefaults::resetStandardUserDefaults();  // forgets registrations
    EXPECT_TRUE(flag.value());
    EXPECT_EQ(UserDefaults::standard().objectForKey("flag"), PropertyList(true));
}

TEST_F(TypedDefaultsTest, aKeyOfASuiteLivesInThatSuite) {
    UserDefaults suite("com.example.suite");
    const DefaultsKey<std::int64_t> count("count", 2, &suite);
    count.set(9);
    EXPECT_EQ(suite.integerForKey("count"), 9);
    EXPECT_FALSE(UserDefaults::standard().objectForKey("count"));
}

}  // namespace
