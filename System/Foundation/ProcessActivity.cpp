/*
 * Keeps every begun activity in a process-wide registry until it is ended. begin asks the
 * installed handler to take a power assertion only when the options keep the display or system
 * awake, and stores the function that releases it on the activity. end removes the activity from
 * the registry and releases its assertion at most once; an exit handler ends whatever is still in
 * the registry.
 */
#include "System/Foundation/ProcessActivity.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace sys {

namespace {

struct Registry {
    std::mutex mutex;
    ProcessActivity::AssertionHandler handler;
    std::vector<std::shared_ptr<ProcessActivity>> live;
};

// Never destroyed: the exit handler below still reads it.
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

void endAllAtExit() {
    std::vector<std::shared_ptr<ProcessActivity>> live;
    {
        std::lock_guard lock(registry().mutex);
        live = registry().live;
    }
    // Run on a copy and without the registry lock, because end() takes that lock again.
    for (const auto& activity : live) ProcessActivity::end(activity);
}

}  // namespace

std::shared_ptr<ProcessActivity> ProcessActivity::begin(std::uint64_t options, std::string reason) {
    auto activity = std::make_shared<ProcessActivity>(Token{}, options, std::move(reason));
    // Copied under the lock and called outside it, so the handler runs without the registry lock
    // held.
    AssertionHandler handler;
    {
        std::lock_guard lock(registry().mutex);
        handler = registry().handler;
    }
    constexpr std::uint64_t keepsAwake =
        ActivityOptions::idleDisplaySleepDisabled | ActivityOptions::idleSystemSleepDisabled;
    std::function<void()> release;
    // Options of background (0xFF) hold neither keep-awake bit, so no handler is called;
    // userInitiated includes idleSystemSleepDisabled, so it is.
    if ((options & keepsAwake) && handler) release = handler(options, activity->reason_);
    {
        std::lock_guard lock(activity->mutex_);
        activity->release_ = std::move(release);
    }
    std::lock_guard lock(registry().mutex);
    // Registered once, on the first begin; the flag only records whether atexit accepted it.
    static const bool exitHandler = [] { return std::atexit(endAllAtExit) == 0; }();
    (void)exitHandler;
    registry().live.push_back(activity);
    return activity;
}

void ProcessActivity::end(const std::shared_ptr<ProcessActivity>& activity) {
    if (!activity) return;
    {
        std::lock_guard lock(registry().mutex);
        auto& live = registry().live;
        live.erase(std::remove(live.begin(), live.end(), activity), live.end());
    }
    activity->finish();
}

void ProcessActivity::setAssertionHandler(AssertionHandler handler) {
    std::lock_guard lock(registry().mutex);
    registry().handler = std::move(handler);
}

bool ProcessActivity::isEnded() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

void ProcessActivity::finish() {
    std::function<void()> release;
    {
        std::lock_guard lock(mutex_);
        // The ended flag makes a second end a no-op; release is moved out and called after the
        // lock is dropped.
        if (ended_) return;
        ended_ = true;
        release = std::move(release_);
    }
    if (release) release();
}

}  // namespace sys
