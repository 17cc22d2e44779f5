#pragma once

#include <chrono>
#include <thread>

namespace corvale::test {

// Waits until `condition` holds, looking again every few milliseconds; false when it still
// does not after `bound`. For what another thread or process brings about, never for time.
template <class Condition>
bool eventually(Condition condition, std::chrono::seconds bound = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace corvale::test
