/*
 * Checks that machine-id file text becomes an upper-case, dashed UUID string or nothing, and that
 * platformUUID reads the file at whatever path the test override names. The TempHome fixture
 * supplies writeFile and home() under a temporary directory. The override is static state shared
 * by every test, so TearDown clears it.
 */
#include "System/Foundation/HardwareUUID.h"

#include <gtest/gtest.h>

#include "tests/support/TempHome.h"

namespace {

using sys::HardwareUUID;

class HardwareUUIDTest : public corvale::test::TempHome {
protected:
    // Clearing the override before the base teardown keeps a path under this test's temporary home
    // from reaching later tests.
    void TearDown() override {
        HardwareUUID::overrideMachineIdPathForTesting(std::nullopt);
        TempHome::TearDown();
    }
};

TEST_F(HardwareUUIDTest, machineIdFilesBecomeUpperCaseUUIDTexts) {
    struct Case {
        const char* contents;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"3d1219c7c4c5404aaa1f6d2a48adfda4\n", "3D1219C7-C4C5-404A-AA1F-6D2A48ADFDA4"},
        {"3D1219C7C4C5404AAA1F6D2A48ADFDA4", "3D1219C7-C4C5-404A-AA1F-6D2A48ADFDA4"},
        {"  3d1219c7c4c5404aaa1f6d2a48adfda4 \r\n", std::nullopt},  // leading blanks: not an id
        {"3d1219c7-c4c5-404a-aa1f-6d2a48adfda4\n", "3D1219C7-C4C5-404A-AA1F-6D2A48ADFDA4"},
        {"3d1219c7c4c5404aaa1f6d2a48adfda\n", std::nullopt},    // 31 digits
        {"3d1219c7c4c5404aaa1f6d2a48adfda4a\n", std::nullopt},  // 33 digits
        {"3d1219c7c4c5404aaa1f6d2a48adfdg4\n", std::nullopt},   // not hexadecimal
        {"3d1219c7-c4c5404a-aa1f-6d2a48adfda4\n", std::nullopt}, // dashes out of place
        {"uninitialized\n", std::nullopt},                      // a first boot's placeholder
        {"", std::nullopt},
    };
    // Each case overwrites the same file, so a case sees only its own contents.
    for (const auto& c : cases) {
        const auto path = writeFile("machine-id", c.contents);
        EXPECT_EQ(HardwareUUID::fromMachineIdFile(path.string()), c.expected) << c.contents;
    }
    EXPECT_EQ(HardwareUUID::fromMachineIdFile((home() / "absent").string()), std::nullopt);
}

TEST_F(HardwareUUIDTest, platformUUIDReadsTheMachineIdOrAnswersNil) {
    const auto path = writeFile("etc/machine-id", "0123456789abcdef0123456789abcdef\n");
    HardwareUUID::overrideMachineIdPathForTesting(path.string());
    // Lower-case digits come back upper-cased and grouped 8-4-4-4-12.
    EXPECT_EQ(HardwareUUID::platformUUID(), "01234567-89AB-CDEF-0123-456789ABCDEF");

    HardwareUUID::overrideMachineIdPathForTesting((home() / "etc/missing").string());
    // A missing file yields the literal text "Nil", not an empty string.
    EXPECT_EQ(HardwareUUID::platformUUID(), "Nil");
}

}  // namespace
