#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "CorvaleKit/foundation/CorvaleApp.h"
#include "System/AppKit/NSWindow.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/Dispatch/RunLoop.h"
#include "tests/System/AppKit/AppKitFixture.h"
#include "tests/support/KitTestApp.h"

namespace corvale::test {

// A kit test: a temporary home, the recording platform (alerts and panels answered from a
// script, windows without a display, URLs recorded), a fresh application object, and the
// kit test application as the main bundle.
class KitFixture : public AppKitFixture {
protected:
    void SetUp() override {
        AppKitFixture::SetUp();
        useKitTestApp();
    }
    void TearDown() override {
        AppKitFixture::TearDown();
        CorvaleApp::resetForTesting();
    }

    // Runs the main loop until `done` holds; false when it still does not after ten seconds.
    static bool runMainLoopUntil(const std::function<bool()>& done) {
        return sys::RunLoop::main().runUntil(done, std::chrono::seconds(10));
    }
    // Runs the main loop until what the main queue holds now has run, and what that queued in
    // turn, a few hops deep.
    static void settleMainQueue() {
        for (int hop = 0; hop < 3; ++hop) {
            bool ran = false;
            sys::DispatchQueue::main().async([&ran] { ran = true; });
            runMainLoopUntil([&ran] { return ran; });
        }
    }

    std::vector<sys::AlertRequest> alerts() { return responder().alerts(); }

    static std::shared_ptr<sys::NSWindow> makeWindow(bool key) {
        auto window = sys::NSWindow::make(sys::NSRect{{100, 100}, {400, 300}},
                                          sys::NSWindowStyleMask::titled | sys::NSWindowStyleMask::closable);
        if (key) window->makeKeyAndOrderFront();
        return window;
    }
};

}  // namespace corvale::test
