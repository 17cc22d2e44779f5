#pragma once

#include <functional>

namespace sys {

// What an observation reports, as the platform's key-value observing options.
namespace NSKeyValueObservingOptions {
inline constexpr unsigned new_ = 1u << 0;     // each change, with the new value
inline constexpr unsigned initial = 1u << 2;  // the value at once, when the observation begins
}  // namespace NSKeyValueObservingOptions

// One observation of a property: it reports while this object lives and stops when it goes
// or is invalidated.
class NSKeyValueObservation {
public:
    explicit NSKeyValueObservation(std::function<void()> stop) : stop_(std::move(stop)) {}
    ~NSKeyValueObservation() { invalidate(); }
    NSKeyValueObservation(const NSKeyValueObservation&) = delete;
    NSKeyValueObservation& operator=(const NSKeyValueObservation&) = delete;

    void invalidate() {
        if (auto stop = std::move(stop_)) stop();
        stop_ = nullptr;
    }

private:
    std::function<void()> stop_;
};

}  // namespace sys
