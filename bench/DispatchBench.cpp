#include "System/Dispatch/DispatchGroup.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/Dispatch/DispatchSourceTimer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

// Throughput of the dispatch layer, with a plain thread pool of the same width as the
// anchor: the global queues should be no slower than the simplest pool one could write.
// Every producer submits blocks that only count down, so what is measured is the queueing.

namespace {

using sys::DispatchGroup;
using sys::DispatchQueue;
using sys::DispatchSourceTimer;

const int width = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));

// The anchor: one mutex, one condition variable, one list, a fixed set of threads.
class PlainThreadPool {
public:
    explicit PlainThreadPool(int threads) {
        for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
    }
    ~PlainThreadPool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_all();
        for (auto& worker : workers_) worker.join();
    }
    void submit(std::function<void()> block) {
        {
            std::lock_guard lock(mutex_);
            blocks_.push_back(std::move(block));
        }
        ready_.notify_one();
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ready_.wait(lock, [this] { return stopping_ || !blocks_.empty(); });
            if (blocks_.empty()) return;
            auto block = std::move(blocks_.front());
            blocks_.pop_front();
            lock.unlock();
            block();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> blocks_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

PlainThreadPool& plainPool() {
    static PlainThreadPool pool(width);
    return pool;
}

// Counts blocks down; the last one wakes the producer.
class Countdown {
public:
    explicit Countdown(std::int64_t count) : left_(count) {}
    void done() {
        if (left_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        // Notified under the lock: the waiter may destroy this as soon as it returns.
        std::lock_guard lock(mutex_);
        finished_ = true;
        ready_.notify_one();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return finished_; });
    }

private:
    std::atomic<std::int64_t> left_;
    std::mutex mutex_;
    std::condition_variable ready_;
    bool finished_ = false;
};

// Runs one block through the global queue, so the pool's threads exist: a process that has
// never started a thread takes its locks without atomic instructions, which no process
// that uses queues does.
void startPool() {
    Countdown countdown(1);
    DispatchQueue::global().async([&countdown] { countdown.done(); });
    countdown.wait();
}

// One producer thread, blocks through the global queue.
void globalAsync(benchmark::State& state) {
    const auto blocks = state.range(0);
    for (auto _ : state) {
        Countdown countdown(blocks);
        for (std::int64_t i = 0; i < blocks; ++i) DispatchQueue::global().async([&countdown] { countdown.done(); });
        countdown.wait();
    }
    state.SetItemsProcessed(state.iterations() * blocks);
}
BENCHMARK(globalAsync)->Arg(1000)->Arg(100000)->UseRealTime();

// The same through the plain pool.
void plainPoolAsync(benchmark::State& state) {
    const auto blocks = state.range(0);
    auto& pool = plainPool();
    for (auto _ : state) {
        Countdown countdown(blocks);
        for (std::int64_t i = 0; i < blocks; ++i) pool.submit([&countdown] { countdown.done(); });
        countdown.wait();
    }
    state.SetItemsProcessed(state.iterations() * blocks);
}
BENCHMARK(plainPoolAsync)->Arg(1000)->Arg(100000)->UseRealTime();

// As many producers as cores, each a block on the pool that submits its share: work that
// fans out from inside the workers.
void globalAsyncFromWorkers(benchmark::State& state) {
    const auto blocks = state.range(0);
    const auto share = blocks / width;
    for (auto _ : state) {
        Countdown countdown(share * width);
        for (int p = 0; p < width; ++p) {
            DispatchQueue::global().async([&countdown, share] {
                for (std::int64_t i = 0; i < share; ++i) {
                    DispatchQueue::global().async([&countdown] { countdown.done(); });
                }
            });
        }
        countdown.wait();
    }
    state.SetItemsProcessed(state.iterations() * share * width);
}
BENCHMARK(globalAsyncFromWorkers)->Arg(100000)->UseRealTime();

void plainPoolAsyncFromWorkers(benchmark::State& state) {
    const auto blocks = state.range(0);
    const auto share = blocks / width;
    auto& pool = plainPool();
    for (auto _ : state) {
        Countdown countdown(share * width);
        for (int p = 0; p < width; ++p) {
            pool.submit([&countdown, &pool, share] {
                for (std::int64_t i = 0; i < share; ++i) pool.submit([&countdown] { countdown.done(); });
            });
        }
        countdown.wait();
    }
    state.SetItemsProcessed(state.iterations() * share * width);
}
BENCHMARK(plainPoolAsyncFromWorkers)->Arg(100000)->UseRealTime();

// Blocks counted by a group, as callers usually do it.
void globalGroupAsync(benchmark::State& state) {
    const auto blocks = state.range(0);
    std::atomic<long> sum{0};
    for (auto _ : state) {
        DispatchGroup group;
        for (std::int64_t i = 0; i < blocks; ++i) {
            group.async(DispatchQueue::global(), [&sum] { sum.fetch_add(1, std::memory_order_relaxed); });
        }
        group.wait();
    }
    state.SetItemsProcessed(state.iterations() * blocks);
}
BENCHMARK(globalGroupAsync)->Arg(1000)->Arg(100000)->UseRealTime();

// Blocks per second through one serial queue, waited for with a final sync.
void serialAsync(benchmark::State& state) {
    DispatchQueue queue("bench.serial");
    const auto blocks = state.range(0);
    long sum = 0;
    for (auto _ : state) {
        for (std::int64_t i = 0; i < blocks; ++i) queue.async([&sum] { ++sum; });
        queue.sync([] {});
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * blocks);
}
BENCHMARK(serialAsync)->Arg(1000)->Arg(10000)->UseRealTime();

// Round trip of an uncontended sync on a serial queue.
void serialSync(benchmark::State& state) {
    startPool();
    DispatchQueue queue("bench.sync");
    int value = 0;
    for (auto _ : state) benchmark::DoNotOptimize(queue.syncResult([&] { return ++value; }));
}
BENCHMARK(serialSync);

// Enter and leave on one group, from one thread and from several at once.
void groupEnterLeave(benchmark::State& state) {
    static DispatchGroup* group = nullptr;
    if (state.thread_index() == 0) {
        startPool();
        group = new DispatchGroup();
    }
    // The group is opened once more by thread 0 so the others never take it to zero.
    if (state.thread_index() == 0) group->enter();
    for (auto _ : state) {
        group->enter();
        group->leave();
    }
    if (state.thread_index() == 0) {
        group->leave();
        delete group;
        group = nullptr;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(groupEnterLeave)->Threads(1)->Threads(width)->UseRealTime();

// Blocks through the timer thread: asyncAfter with no delay onto the global queue.
void timerAsyncAfter(benchmark::State& state) {
    const auto blocks = state.range(0);
    for (auto _ : state) {
        Countdown countdown(blocks);
        for (std::int64_t i = 0; i < blocks; ++i) {
            DispatchQueue::global().asyncAfter(std::chrono::nanoseconds(0), [&countdown] { countdown.done(); });
        }
        countdown.wait();
    }
    state.SetItemsProcessed(state.iterations() * blocks);
}
BENCHMARK(timerAsyncAfter)->Arg(1000)->UseRealTime();

// A repeating source timer on a serial queue: time per run of 20 ticks 250 us apart, so
// anything above 5 ms is the lateness of the ticks.
void sourceTimerTicks(benchmark::State& state) {
    DispatchQueue queue("bench.timer");
    constexpr int ticks = 20;
    for (auto _ : state) {
        Countdown countdown(ticks);
        auto timer = DispatchSourceTimer::make(queue);
        std::atomic<int> fired{0};
        timer->schedule(std::chrono::microseconds(250), std::chrono::microseconds(250));
        timer->setEventHandler([&] {
            if (fired.fetch_add(1) < ticks) countdown.done();
        });
        timer->resume();
        countdown.wait();
        timer->cancel();
        queue.sync([] {});  // no tick under way any more
    }
}
BENCHMARK(sourceTimerTicks)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
