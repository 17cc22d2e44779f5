#pragma once

#include <functional>
#include <mutex>

namespace sys {

// What an observation reports, as the platform's key-value observing options.
namespace NSKeyValueObservingOptions {
inline constexpr unsigned new_ = 1u << 0;     // each change, with the new value
inline constexpr unsigned initial = 1u << 2;  // the value at once, when the observation begins
}  // namespace NSKeyValueObservingOptions

// One observation of a property: it reports while this object lives and stops when it goes
// or is invalidated. Safe to invalidate from any thread.
class NSKeyValueObservation {
public:
    explicit NSKeyValueObservation(std::function<void()> stop) : stop_(std::move(stop)) {}
    ~NSKeyValueObservation() { invalidate(); }
    NSKeyValueObservation(const NSKeyValueObservation&) = delete;
    NSKeyValueObservation& operator=(const NSKeyValueObservation&) = delete;

    void invalidate() {
        std::function<void()> stop;
        {
            std::lock_guard lock(mutex_);
            stop = std::move(stop_);
            stop_ = nullptr;
        }
        if (stop) stop();
    }
    bool isValid() const {
        std::lock_guard lock(mutex_);
        return static_cast<bool>(stop_);
    }

private:
    mutable std::mutex mutex_;
    std::function<void()> stop_;
};

}  // namespace sys
