/*
 * Tests the typed keys that KitDefaults exposes against a real UserDefaults kept in a temporary
 * home directory. Each test gets a fresh home and a main bundle with a known identifier. TearDown
 * resets the standard defaults object, so no in-memory value reaches the next test. The cases
 * cover reads from an empty domain, the default a first read registers, values surviving a reset
 * that stands for a relaunch, and a catalogue key stored as its raw integer.
 */
#include "CorvaleKit/foundation/KitDefaults.h"

#include <gtest/gtest.h>

#include "CorvaleKit/foundation/MyAppsId.h"
#include "System/Foundation/UserDefaults.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestBundle.h"

namespace {

using corvale::KitDefaults;
using sys::PropertyList;
using sys::UserDefaults;

class KitDefaultsTest : public corvale::test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // Sets up the main bundle inside the temporary home before any defaults are touched, so
        // the standard defaults are created for this bundle identifier.
        corvale::test::useMainBundle(home() / "Kit.app",
                                     corvale::test::bundleIdentifierEntry("com.example.kitdefaults"));
    }
    void TearDown() override {
        // The reset comes before the home is torn down, so the next test's
        // UserDefaults::standard() is built anew and does not reuse this test's values.
        UserDefaults::resetStandardUserDefaults();
        TempHome::TearDown();
    }
};

TEST_F(KitDefaultsTest, aFreshDomainReadsTheDefaults) {
    EXPECT_EQ(KitDefaults::corvale_startup().value(), 0);
    EXPECT_FALSE(KitDefaults::corvale_rated().value());
    EXPECT_EQ(KitDefaults::corvale_rated_request_date().value(), std::nullopt);
    EXPECT_FALSE(KitDefaults::color_scheme_light().value());
    EXPECT_EQ(KitDefaults::debug_test_dir().value(), std::nullopt);
    EXPECT_FALSE(KitDefaults::sys_dev_tester().value());
    EXPECT_EQ(KitDefaults::sys_easy_reuse_count().value(), 0);
    EXPECT_FALSE(KitDefaults::sys_dev_kit_active().value());
    // Reading the typed keys writes nothing to the persistent domain; their defaults live only in
    // the registration.
    EXPECT_TRUE(UserDefaults::standard().persistentDomain().empty());
}

TEST_F(KitDefaultsTest, usingAKeyRegistersItsDefaultForPlainReads) {
    auto& defaults = UserDefaults::standard();
    // Before any typed key has been used, a plain lookup by name finds nothing.
    EXPECT_FALSE(defaults.objectForKey("corvale_startup"));
    KitDefaults::corvale_startup().value();
    KitDefaults::corvale_rated().value();
    KitDefaults::debug_test_dir().value();
    EXPECT_EQ(defaults.objectForKey("corvale_startup"), PropertyList(0));
    EXPECT_EQ(defaults.objectForKey("corvale_rated"), PropertyList(false));
    EXPECT_FALSE(defaults.objectForKey("debug_test_dir"));  // optional keys register nothing
}

TEST_F(KitDefaultsTest, writtenValuesPersistUnderTheKeyNames) {
    const auto folder = sys::URL::fileURLWithPath((home() / "picked").string(), true);
    KitDefaults::corvale_startup().set(3);
    KitDefaults::corvale_rated().set(true);
    KitDefaults::debug_test_dir().set(folder);
    // The values must reach the file before the reset, because the reread below only sees what was
    // saved.
    ASSERT_TRUE(UserDefaults::standard().synchronize());

    // The next launch reads the file.
    UserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(KitDefaults::corvale_startup().value(), 3);
    EXPECT_TRUE(KitDefaults::corvale_rated().value());
    ASSERT_TRUE(KitDefaults::debug_test_dir().value());
    EXPECT_EQ(KitDefaults::debug_test_dir().value()->path(), folder.path());
    // Reads the saved file directly to show the values sit under the plain key names as plain
    // integers and booleans.
    const auto stored = PropertyList::contentsOf(UserDefaults::standard().fileURL());
    EXPECT_EQ(*stored.find("corvale_startup"), PropertyList(3));
    EXPECT_EQ(*stored.find("corvale_rated"), PropertyList(true));
}

TEST_F(KitDefaultsTest, aCatalogueEntryIsStoredAsItsRawValue) {
    // An ad-hoc key whose default is unset, showing that the catalogue type can be stored like any
    // other value.
    const sys::DefaultsKey<corvale::MyAppsId> product("product", corvale::MyAppsId::unset);
    product.set(corvale::MyAppsId::lumeno);
    EXPECT_EQ(UserDefaults::standard().integerForKey("product"), corvale::MyAppsId(corvale::MyAppsId::lumeno).rawValue());
    EXPECT_EQ(product.value(), corvale::MyAppsId::lumeno);
    // The stored integer is no catalogue identifier, so the read falls back to the key's default
    // instead of failing.
    UserDefaults::standard().setInteger(12345, "product");  // no such product
    EXPECT_EQ(product.value(), corvale::MyAppsId::unset);
}

}  // namespace
