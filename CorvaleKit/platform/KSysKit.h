#pragma once

#include <memory>
#include <mutex>

#include "System/Foundation/ProcessActivity.h"

namespace corvale {

// Keeps the process out of idle throttling while it works for the user: one activity,
// begun and ended on request. Idle system sleep stays allowed.
class KSysKit {
public:
    static KSysKit& shared();

    // The activity held now; null when none.
    std::shared_ptr<sys::ProcessActivity> unSleepActivity() const;
    void setUnSleepActivity(std::shared_ptr<sys::ProcessActivity> activity);

    // Begins an activity ("Continue To Process") and holds it. One held before is let go of
    // without being ended: it lasts until the process ends.
    void startUnSleepActivity();
    // Ends the held activity, if any.
    void stopUnSleepActivity();

private:
    KSysKit() = default;

    mutable std::mutex mutex_;
    std::shared_ptr<sys::ProcessActivity> unSleepActivity_;
};

}  // namespace corvale
