#pragma once

#include <QApplication>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

#include "System/AppKit/NSApplication.h"
#include "System/AppKit/PlatformIntegration.h"
#include "System/AppKit/Qt/DesktopIntegration.h"
#include "System/AppKit/ScriptedResponder.h"
#include "tests/System/AppKit/Qt/XvfbServer.h"
#include "tests/support/TempHome.h"

namespace corvale::test {

// A desktop integration (`Desktop`) with its windows, menus and screens, but alerts and panels
// answered from a script: no test waits for a person.
template <class Desktop>
class Scripted : public Desktop {
public:
    std::shared_ptr<sys::Responder> responder() override { return realDialogs_ ? Desktop::responder() : scripted_; }
    sys::ScriptedResponder& scripted() { return *scripted_; }
    // The desktop's own dialogs instead, for a test that acts in them as the person would;
    // each test starts scripted again.
    void useRealDialogs(bool real) { realDialogs_ = real; }

private:
    std::shared_ptr<sys::ScriptedResponder> scripted_ = std::make_shared<sys::ScriptedResponder>();
    bool realDialogs_ = false;
};
using ScriptedDesktop = Scripted<sys::DesktopIntegration>;

// One desktop per test process (Qt allows one application), installed for each test with a
// fresh home and a fresh application object. Without a display the offscreen platform serves.
template <class Desktop>
class DesktopFixtureOf : public TempHome {
protected:
    static Desktop& desktop() {
        static std::shared_ptr<Desktop> integration = [] {
            if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
            return std::make_shared<Desktop>();
        }();
        return *integration;
    }

    // For a suite's SetUpTestSuite: the desktop on a private X server of the test program's own,
    // which stays up until the program ends.
    static void startDesktopOnPrivateXServer() {
        static XvfbServer server;
        if (server.display().empty()) server.start();
        ASSERT_FALSE(server.display().empty()) << "Xvfb could not be started";
        useOnlyDisplay(server.display());
        desktop();
        server.clientConnected();
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    }

    void SetUp() override {
        TempHome::SetUp();
        previous_ = sys::PlatformIntegration::current();
        // Not owned here: the desktop lives for the process.
        sys::PlatformIntegration::install(std::shared_ptr<sys::PlatformIntegration>(std::shared_ptr<void>{}, &desktop()));
        desktop().scripted().clear();
        desktop().useRealDialogs(false);
        sys::NSApplication::setShared(std::make_shared<sys::NSApplication>());
    }
    void TearDown() override {
        sys::NSApplication::setShared(nullptr);
        QApplication::processEvents();
        sys::PlatformIntegration::install(previous_);
        TempHome::TearDown();
    }

    // Lets Qt run until `done` holds, at most `bound`.
    static bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
        return QTest::qWaitFor(done, static_cast<int>(bound.count()));
    }

private:
    std::shared_ptr<sys::PlatformIntegration> previous_;
};
using DesktopFixture = DesktopFixtureOf<ScriptedDesktop>;

}  // namespace corvale::test
