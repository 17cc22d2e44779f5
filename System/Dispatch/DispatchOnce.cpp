/*
 * Takes the mutex the runner holds, inside a BlockedWait for as long as that takes.
 */
#include "System/Dispatch/DispatchOnce.h"

#include "System/Dispatch/detail/BlockedWait.h"

namespace sys {

void DispatchOnce::waitForRunner(std::unique_lock<std::mutex>& lock) {
    detail::BlockedWait waiting;
    lock.lock();
}

}  // namespace sys
