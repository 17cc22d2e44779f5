#pragma once

#include <memory>

#include "System/AppKit/HeadlessWindowing.h"
#include "System/AppKit/NSApplication.h"
#include "System/AppKit/PlatformIntegration.h"
#include "tests/support/RecordingPlatform.h"
#include "tests/support/TempHome.h"

namespace corvale::test {

// A temporary home, a fresh recording platform (scripted alerts and panels, windows without
// a display) and a fresh application object for each test.
class AppKitFixture : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        platform_ = std::make_unique<RecordingPlatform>();
        sys::NSApplication::setShared(std::make_shared<sys::NSApplication>());
    }
    void TearDown() override {
        sys::NSApplication::setShared(nullptr);
        platform_.reset();
        TempHome::TearDown();
    }

    sys::ScriptedResponder& responder() { return *platform_->responder(); }
    sys::HeadlessWindowing& windowing() {
        return static_cast<sys::HeadlessWindowing&>(*sys::PlatformIntegration::current()->windowing());
    }
    // One screen whose visible frame leaves out a panel of `panel` points at the top.
    void useScreen(sys::NSRect frame, sys::CGFloat panel = 0) {
        sys::NSRect visible{frame.origin, {frame.size.width, frame.size.height - panel}};
        windowing().setScreens({sys::ScreenDescription{frame, visible, 1, "test"}});
    }

private:
    std::unique_ptr<RecordingPlatform> platform_;
};

}  // namespace corvale::test
