#pragma once

#include "System/Combine/AnyCancellable.h"

namespace sys {

// Options of a key-value observation, with the platform's bit values.
struct NSKeyValueObservingOptions {
    static constexpr unsigned newValue = 0x01;
    static constexpr unsigned oldValue = 0x02;
    // The handler is called once at once, with the current value as the new one.
    static constexpr unsigned initial = 0x04;
};

// A running key-value observation: it ends with invalidate() or when the last copy goes away.
class NSKeyValueObservation {
public:
    NSKeyValueObservation() = default;
    explicit NSKeyValueObservation(AnyCancellable subscription) : subscription_(std::move(subscription)) {}

    void invalidate() { subscription_.cancel(); }
    bool isValid() const { return subscription_.isActive(); }

private:
    AnyCancellable subscription_;
};

}  // namespace sys
