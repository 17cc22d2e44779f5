#pragma once

#include "System/Dispatch/DispatchQueue.h"

#include <chrono>
#include <functional>
#include <memory>

namespace sys {

// Counts outstanding work. A handle: copies (as captured by completion handlers) count
// the same work.
class DispatchGroup {
public:
    using Block = std::function<void()>;

    DispatchGroup();

    void enter() const;
    // Leaving more often than entering is a programming error and stops the process.
    void leave() const;

    // Runs the block on the queue once the count reaches zero; at once when it is zero.
    void notify(const DispatchQueue& queue, Block block) const;

    // Submits the block to the queue, counted in the group until it returns.
    void async(const DispatchQueue& queue, Block block) const;

    // Blocks until the count reaches zero.
    void wait() const;
    // True when the count reached zero within the timeout.
    bool wait(std::chrono::steady_clock::duration timeout) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace sys
