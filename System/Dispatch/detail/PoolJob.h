#pragma once

#include <functional>
#include <memory>

namespace sys::detail {

// One block handed to the worker pool, with the queue it runs for. The queue decides how
// it runs (a concurrent queue runs the block, a serial queue drains itself), so the pool
// wraps nothing around the block: no second closure, no allocation of its own.
struct PoolJob {
    class Runner {
    public:
        virtual ~Runner() = default;
        // Must not let an exception out: a queue stops the process for a block that throws.
        virtual void runJob(std::function<void()>& block) noexcept = 0;
    };

    // Owning for a queue that can go away; a queue that lives for the whole process may
    // hand a non-owning pointer, so its jobs touch no shared reference count.
    std::shared_ptr<Runner> runner;
    std::function<void()> block;

    void run() { runner->runJob(block); }
};

}  // namespace sys::detail
