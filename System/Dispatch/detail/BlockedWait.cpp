/*
 * Counts its scope as one blocked wait in the pool, but only when constructed on a pool worker.
 */
#include "System/Dispatch/detail/BlockedWait.h"

#include "System/Dispatch/detail/WorkerPool.h"

namespace sys::detail {

BlockedWait::BlockedWait() : counted_(WorkerPool::onWorker()) {
    if (counted_) WorkerPool::shared().beginBlockedWait();
}

BlockedWait::~BlockedWait() {
    if (counted_) WorkerPool::shared().endBlockedWait();
}

}  // namespace sys::detail
