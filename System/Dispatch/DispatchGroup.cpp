#include "System/Dispatch/DispatchGroup.h"

#include "System/Dispatch/detail/BlockedWait.h"
#include "System/Base/Fatal.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace sys {

struct DispatchGroup::State {
    // Changed without the lock, except the step to zero, which happens under it: so a
    // notification registered under the lock belongs to the round that is still open.
    std::atomic<long> count{0};
    std::mutex mutex;
    std::condition_variable emptied;
    // Bumped each time the count reaches zero, so a waiter sees an emptying even when new
    // work enters before it wakes.
    std::uint64_t emptyings = 0;
    std::vector<std::pair<DispatchQueue, Block>> notifications;
};

DispatchGroup::DispatchGroup() : state_(std::make_shared<State>()) {}

void DispatchGroup::enter() const { state_->count.fetch_add(1, std::memory_order_relaxed); }

void DispatchGroup::leave() const {
    long count = state_->count.load(std::memory_order_relaxed);
    while (count > 1) {
        if (state_->count.compare_exchange_weak(count, count - 1, std::memory_order_release,
                                                std::memory_order_relaxed)) {
            return;
        }
    }
    // A waiter may return, and drop this handle, as soon as the count reaches zero.
    auto state = state_;
    std::unique_lock lock(state->mutex);
    long before = state->count.fetch_sub(1, std::memory_order_acq_rel);
    if (before <= 0) {
        state->count.fetch_add(1, std::memory_order_relaxed);
        lock.unlock();
        fatal("DispatchGroup::leave() called more often than enter()");
    }
    if (before > 1) return;  // work entered again meanwhile: this round stays open
    ++state->emptyings;
    auto notifications = std::move(state->notifications);
    state->notifications.clear();
    lock.unlock();
    state->emptied.notify_all();
    for (auto& [queue, block] : notifications) queue.async(std::move(block));
}

void DispatchGroup::notify(const DispatchQueue& queue, Block block) const {
    std::unique_lock lock(state_->mutex);
    if (state_->count.load(std::memory_order_acquire) > 0) {
        state_->notifications.emplace_back(queue, std::move(block));
        return;
    }
    lock.unlock();
    queue.async(std::move(block));
}

void DispatchGroup::async(const DispatchQueue& queue, Block block) const {
    enter();
    queue.async([group = *this, block = std::move(block)] {
        // Leaves even when the block throws on its way to stopping the process.
        struct Leave {
            const DispatchGroup& group;
            ~Leave() { group.leave(); }
        } leave{group};
        if (block) block();
    });
}

void DispatchGroup::wait() const {
    detail::BlockedWait waiting;
    std::unique_lock lock(state_->mutex);
    auto start = state_->emptyings;
    state_->emptied.wait(lock, [&] {
        return state_->count.load(std::memory_order_acquire) == 0 || state_->emptyings != start;
    });
}

bool DispatchGroup::wait(std::chrono::steady_clock::duration timeout) const {
    detail::BlockedWait waiting;
    std::unique_lock lock(state_->mutex);
    auto start = state_->emptyings;
    return state_->emptied.wait_for(lock, timeout, [&] {
        return state_->count.load(std::memory_order_acquire) == 0 || state_->emptyings != start;
    });
}

}  // namespace sys
