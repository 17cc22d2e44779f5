/*
 * Tests ThreadKit::syncBackgroundToMain when it is called from a background thread and when it is
 * called on the main thread itself.
 */
#include "CorvaleKit/platform/ThreadKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "System/Dispatch/DispatchQueue.h"
#include "System/Dispatch/RunLoop.h"

namespace {

using corvale::ThreadKit;
using namespace std::chrono_literals;

TEST(ThreadKit, backgroundWorkRunsOnTheMainThreadBeforeTheCallReturns) {
    std::atomic<bool> ranOnMain{false}, returned{false};
    bool ranBeforeReturn = false;
    std::thread background([&] {
        ThreadKit::syncBackgroundToMain([&] { ranOnMain = sys::DispatchQueue::isMainThread(); });
        ranBeforeReturn = ranOnMain;
        returned = true;
    });
    // The test thread spins the main run loop until the background thread returns, so the
    // handed-off work has a loop to run on. The limit is 10 seconds.
    EXPECT_TRUE(sys::RunLoop::main().runUntil([&] { return returned.load(); }, 10s));
    background.join();
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(ranBeforeReturn);
}

TEST(ThreadKit, onTheMainThreadTheWorkRunsAtOnce) {
    bool ran = false;
    // No run loop is spun here, so the work can only have run if it was called directly.
    ThreadKit::syncBackgroundToMain([&] { ran = true; });
    EXPECT_TRUE(ran);
}

}  // namespace
