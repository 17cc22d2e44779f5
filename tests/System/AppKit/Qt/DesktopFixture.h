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
#include "tests/support/TempHome.h"

namespace corvale::test {

// The desktop integration with its windows, menus and screens, but alerts and panels answered
// from a script: no test waits for a person.
class ScriptedDesktop : public sys::DesktopIntegration {
public:
    std::shared_ptr<sys::Responder> responder() override { return scripted_; }
    sys::ScriptedResponder& scripted() { return *scripted_; }

private:
    std::shared_ptr<sys::ScriptedResponder> scripted_ = std::make_shared<sys::ScriptedResponder>();
};

// One desktop per test process (Qt allows one application), installed for each test with a
// fresh home and a fresh application object. Without a display the offscreen platform serves.
class DesktopFixture : public TempHome {
protected:
    static ScriptedDesktop& desktop() {
        static std::shared_ptr<ScriptedDesktop> integration = [] {
            if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
            return std::make_shared<ScriptedDesktop>();
        }();
        return *integration;
    }

    void SetUp() override {
        TempHome::SetUp();
        previous_ = sys::PlatformIntegration::current();
        // Not owned here: the desktop lives for the process.
        sys::PlatformIntegration::install(std::shared_ptr<sys::PlatformIntegration>(std::shared_ptr<void>{}, &desktop()));
        desktop().scripted().clear();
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

}  // namespace corvale::test
