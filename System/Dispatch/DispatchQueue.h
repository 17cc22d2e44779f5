#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace sys {

// Quality of service: the order in which the shared pool picks up waiting work.
enum class QoS { background, utility, standard, userInitiated, userInteractive };

// A queue of blocks. A handle: copies refer to the same queue, which lives as long as a
// handle or a pending block refers to it.
//
// - main(): runs on the main thread, only while it runs the main RunLoop (or a GUI toolkit
//   drains it through RunLoop::drainMainQueue()).
// - global(qos): concurrent, on one shared pool of threads that adds workers when waiting
//   work stalls behind busy ones, so a block that waits cannot starve the others.
// - a serial queue runs its blocks one at a time, in the order they were submitted;
//   a concurrent private queue runs them side by side on the pool.
class DispatchQueue {
public:
    enum class Attributes { serial, concurrent };
    using Block = std::function<void()>;
    using Duration = std::chrono::steady_clock::duration;

    explicit DispatchQueue(std::string label, Attributes attributes = Attributes::serial,
                           QoS qos = QoS::standard);

    static DispatchQueue& main();
    static DispatchQueue& global(QoS qos = QoS::standard);

    const std::string& label() const;
    QoS qos() const;
    bool isSerial() const;

    // Submits the block and returns at once. A block that lets an exception escape is a
    // programming error and stops the process.
    void async(Block block) const;

    // Submits the block once the delay has passed. Main-queue timers fire from the run
    // loop; those of other queues from one timer thread. Equal deadlines keep their order.
    void asyncAfter(Duration delay, Block block) const;

    // Runs the block on this queue and waits for it; an exception it throws reaches the
    // caller. On a serial queue the block runs on the caller's thread once the queue is
    // free, and blocks submitted before it that no worker has taken yet run there too, in
    // order: a waiter never needs a worker of the pool. Waiting on the serial queue the
    // caller already runs on (or on the main queue from the main thread) can never finish:
    // it stops the process instead.
    void sync(const Block& block) const;

    // sync() that hands back the block's value.
    template <class F>
    std::invoke_result_t<F&> syncResult(F&& f) const;

    // True on the process's initial thread.
    static bool isMainThread();

    // Label of the queue whose block is running on this thread; the main queue's label on
    // the main thread outside any block; empty on a thread that is no queue's.
    static std::string currentQueueLabel();

    bool operator==(const DispatchQueue& other) const { return state_ == other.state_; }

    struct State;

private:
    explicit DispatchQueue(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};

template <class F>
std::invoke_result_t<F&> DispatchQueue::syncResult(F&& f) const {
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
        sync([&] { f(); });
    } else if constexpr (std::is_reference_v<R>) {
        std::remove_reference_t<R>* result = nullptr;
        sync([&] { result = &f(); });
        return static_cast<R>(*result);
    } else {
        std::optional<R> result;
        sync([&] { result.emplace(f()); });
        return std::move(*result);
    }
}

}  // namespace sys
