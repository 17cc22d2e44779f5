/*
 * Tests small kit helpers: the one-button warning alert, the platform-style names that typeName
 * returns, and two flags with their defaults. The alert test runs under KitFixture, whose alerts()
 * records each requested alert instead of showing it. The other tests need no fixture.
 */
#include "CorvaleKit/foundation/KitServices.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "CorvaleKit/foundation/AppError.h"
#include "CorvaleKit/foundation/CorvaleState.h"
#include "CorvaleKit/foundation/KText.h"
#include "System/Foundation/URL.h"
#include "tests/CorvaleKit/KitFixture.h"

namespace {

// Plain is a user type with no virtual functions. Base and Derived are polymorphic, so a Base
// reference can show that the dynamic type is the one reported.
struct Plain {};
struct Base {
    virtual ~Base() = default;
};
struct Derived : Base {};

class KitServicesTest : public corvale::test::KitFixture {};

TEST_F(KitServicesTest, CorvaleAlertIsAPlainWarningWithOneOK) {
    corvale::corvaleAlert("Disk full");
    ASSERT_EQ(alerts().size(), 1u);
    // Takes a copy, so the checks below read fixed values and do not depend on the recorded list.
    const auto asked = alerts().front();
    EXPECT_EQ(asked.messageText, "Disk full");
    EXPECT_EQ(asked.informativeText, "");
    EXPECT_EQ(asked.buttons, std::vector<std::string>{corvale::KText::sysOK()});
    EXPECT_EQ(asked.style, sys::AlertRequest::Style::warning);
    EXPECT_EQ(asked.presentation, sys::AlertRequest::Presentation::applicationModal);
    // Unlike the kit's dialogs it keeps the system's look.
    EXPECT_EQ(asked.appearance, "");
}

TEST(KitServices, TypeNamesAreUnqualifiedAndSayWhatThePlatformSays) {
    const Derived derived;
    const Base& base = derived;
    // Each pair holds the produced name and the expected one. A plain int and a 64-bit integer
    // both map to Int. The map is checked only by its prefix, because how template arguments are
    // spelled is not fixed here.
    const std::pair<std::string, std::string> cases[] = {
        {corvale::typeName(5), "Int"},
        {corvale::typeName<int>(), "Int"},
        {corvale::typeName(std::int64_t{5}), "Int"},
        {corvale::typeName(2.5), "Double"},
        {corvale::typeName(true), "Bool"},
        {corvale::typeName(std::string("text")), "String"},
        {corvale::typeName<std::string>(), "String"},
        {corvale::typeName(corvale::AppError("x")), "AppError"},
        {corvale::typeName<corvale::AppError>(), "AppError"},
        {corvale::typeName(sys::URL::fileURLWithPath("/tmp")), "URL"},
        {corvale::typeName(Plain{}), "Plain"},
        // The dynamic type, not the static one.
        {corvale::typeName(base), "Derived"},
        {corvale::typeName(std::map<std::string, corvale::AppError>{}).substr(0, 4), "map<"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(name, expected);
    // A template of a kit type still shows no namespace qualifier anywhere in its name.
    EXPECT_EQ(corvale::typeName(std::vector<corvale::AppError>{}).find("::"), std::string::npos);
}

TEST(KitServices, SmallFlagsHaveTheirDefaults) {
    EXPECT_FALSE(corvale::isiOSAppOnMac());
    auto& state = corvale::CorvaleState::shared();
    EXPECT_TRUE(state.swipeEnabled);
    // shared() returns one object, so a write through this reference is seen by the next call. The
    // last line puts the default back for later tests in the same process.
    state.swipeEnabled = false;
    EXPECT_FALSE(corvale::CorvaleState::shared().swipeEnabled);
    state.swipeEnabled = true;
}

}  // namespace
