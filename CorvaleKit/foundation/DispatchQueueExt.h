#pragma once

#include <functional>

namespace corvale {

// DispatchQueue.background(delay:task:completion:): runs `task` (when given) on the global
// background queue, then schedules `completion` (when given) on the main queue `delay`
// seconds after the task ended. Returns at once. A negative or not-a-number delay counts as
// none.
void background(double delay = 0.0, std::function<void()> task = {},
                std::function<void()> completion = {});

}  // namespace corvale
