#pragma once

#include <mutex>
#include <utility>

namespace corvale {

// NSLock.with(_:): holds the lock for the whole body and hands back its result. The lock is
// released when the body throws, and the error passes on. A body that takes the same
// (non-recursive) lock again never finishes.
template <class Lock, class Body>
decltype(auto) with(Lock& lock, Body&& body) {
    std::lock_guard<Lock> guard(lock);
    return std::forward<Body>(body)();
}

}  // namespace corvale
