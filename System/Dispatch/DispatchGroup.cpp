#include "System/Dispatch/DispatchGroup.h"

#include "System/Base/Fatal.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace sys {

struct DispatchGroup::State {
    std::mutex mutex;
    std::condition_variable emptied;
    long count = 0;
    // Bumped each time the count reaches zero, so a waiter sees an emptying even when new
    // work enters before it wakes.
    std::uint64_t emptyings = 0;
    std::vector<std::pair<DispatchQueue, Block>> notifications;
};

DispatchGroup::DispatchGroup() : state_(std::make_shared<State>()) {}

void DispatchGroup::enter() const {
    std::lock_guard lock(state_->mutex);
    ++state_->count;
}

void DispatchGroup::leave() const {
    // A waiter may return, and drop this handle, as soon as the count reaches zero.
    auto state = state_;
    std::unique_lock lock(state->mutex);
    if (state->count == 0) {
        lock.unlock();
        fatal("DispatchGroup::leave() called more often than enter()");
    }
    if (--state->count > 0) return;
    ++state->emptyings;
    auto notifications = std::move(state->notifications);
    state->notifications.clear();
    lock.unlock();
    state->emptied.notify_all();
    for (auto& [queue, block] : notifications) queue.async(std::move(block));
}

void DispatchGroup::notify(const DispatchQueue& queue, Block block) const {
    std::unique_lock lock(state_->mutex);
    if (state_->count > 0) {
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
    std::unique_lock lock(state_->mutex);
    auto start = state_->emptyings;
    state_->emptied.wait(lock, [&] { return state_->count == 0 || state_->emptyings != start; });
}

bool DispatchGroup::wait(std::chrono::steady_clock::duration timeout) const {
    std::unique_lock lock(state_->mutex);
    auto start = state_->emptyings;
    return state_->emptied.wait_for(lock, timeout,
                                    [&] { return state_->count == 0 || state_->emptyings != start; });
}

}  // namespace sys
