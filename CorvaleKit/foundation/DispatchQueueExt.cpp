/*
 * background runs the task on the background global queue and then schedules the completion on the
 * main queue after the delay; either function may be empty, and without a completion nothing is
 * scheduled.
 */
#include "CorvaleKit/foundation/DispatchQueueExt.h"

#include "System/Dispatch/DispatchQueue.h"

#include <chrono>
#include <cmath>

namespace corvale {

void background(double delay, std::function<void()> task, std::function<void()> completion) {
    sys::DispatchQueue::global(sys::QoS::background)
        .async([delay, task = std::move(task), completion = std::move(completion)] {
            if (task) task();
            if (!completion) return;
            // The delay counts from the end of the task, not from the call.
            double seconds = std::isfinite(delay) && delay > 0 ? delay : 0.0;
            auto wait = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(seconds));
            // The completion is handed to the main queue here, once the task has returned.
            sys::DispatchQueue::main().asyncAfter(wait, completion);
        });
}

}  // namespace corvale
