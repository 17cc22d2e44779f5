/*
 * Hands the work to the main queue and blocks the caller on a dispatch group until the work has
 * run.
 */
#include "CorvaleKit/platform/ThreadKit.h"

#include "System/Dispatch/DispatchGroup.h"
#include "System/Dispatch/DispatchQueue.h"

namespace corvale {

void ThreadKit::syncBackgroundToMain(const std::function<void()>& work) {
    if (sys::DispatchQueue::isMainThread()) {
        work();
        return;
    }
    sys::DispatchGroup group;
    group.enter();
    // Capturing the work by reference holds, because this frame waits below until the block has
    // left the group.
    sys::DispatchQueue::main().async([&work, group] {
        work();
        group.leave();
    });
    group.wait();
}

}  // namespace corvale
