/*
 * Holds at most one process activity in a process-wide instance behind a mutex. Start begins an
 * activity and stores it through the setter. Stop takes the activity out under the lock and ends
 * it only after unlocking.
 */
#include "CorvaleKit/platform/KSysKit.h"

#include "System/Foundation/ProcessInfo.h"

namespace corvale {

KSysKit& KSysKit::shared() {
    static KSysKit kit;
    return kit;
}

std::shared_ptr<sys::ProcessActivity> KSysKit::unSleepActivity() const {
    std::lock_guard lock(mutex_);
    return unSleepActivity_;
}

void KSysKit::setUnSleepActivity(std::shared_ptr<sys::ProcessActivity> activity) {
    std::lock_guard lock(mutex_);
    unSleepActivity_ = std::move(activity);
}

void KSysKit::startUnSleepActivity() {
    auto activity = sys::ProcessInfo::processInfo().beginActivity(
        sys::ActivityOptions::userInitiatedAllowingIdleSystemSleep, "Continue To Process");
    setUnSleepActivity(std::move(activity));
}

void KSysKit::stopUnSleepActivity() {
    std::shared_ptr<sys::ProcessActivity> activity;
    {
        std::lock_guard lock(mutex_);
        activity = std::move(unSleepActivity_);
        unSleepActivity_.reset();
    }
    // Ended outside the lock so the system call never holds the mutex; a second stop finds null
    // and does nothing.
    if (activity) sys::ProcessInfo::processInfo().endActivity(activity);
}

}  // namespace corvale
