/*
 * The shared state holds the cancel action under a mutex; cancel() and the destruction of the last
 * handle copy each take the action out, so it runs at most once.
 */
#include "System/Combine/AnyCancellable.h"

#include <mutex>

namespace sys {

struct AnyCancellable::State {
    std::mutex mutex;
    std::function<void()> cancel;

    void run() {
        std::function<void()> taken;
        {
            std::lock_guard lock(mutex);
            taken = std::move(cancel);
            cancel = nullptr;
        }
        // Runs outside the lock, so the action may cancel or query this handle without
        // deadlocking.
        if (taken) taken();
    }
    ~State() { run(); }
};

AnyCancellable::AnyCancellable(std::function<void()> cancel) : state_(std::make_shared<State>()) {
    state_->cancel = std::move(cancel);
}

void AnyCancellable::cancel() {
    if (state_) state_->run();
}

bool AnyCancellable::isActive() const {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    return static_cast<bool>(state_->cancel);
}

}  // namespace sys
