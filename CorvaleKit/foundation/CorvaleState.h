#pragma once

#include <atomic>

namespace corvale {

// A small process-wide state of the kit.
class CorvaleState {
public:
    static CorvaleState& shared() {
        static CorvaleState state;
        return state;
    }

    // Whether swiping gestures are on; true until someone turns them off.
    std::atomic<bool> swipeEnabled{true};

private:
    CorvaleState() = default;
};

}  // namespace corvale
