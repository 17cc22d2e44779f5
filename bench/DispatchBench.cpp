#include "System/Dispatch/DispatchGroup.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/Dispatch/DispatchSourceTimer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include <oneapi/tbb/concurrent_queue.h>
#include <oneapi/tbb/queuing_mutex.h>
#include <oneapi/tbb/spin_mutex.h>
#include <oneapi/tbb/task_group.h>

// Throughput of the dispatch layer against what a C++ developer would pick instead: oneTBB's
// task_group for work spread over the cores, a thread fed by TBB's concurrent queue for work
// that runs one block at a time, and TBB's mutexes where a serial queue only guards state.
// Every block only counts down, so what is measured is the queueing. Each peer's benchmark
// follows ours under the same name with "tbb" in front; bench/take-turns.sh runs them in
// turns and prints the medians.

namespace {

using sys::DispatchGroup;
using sys::DispatchQueue;
using sys::DispatchSourceTimer;

const int width = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));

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

// The same through a task_group, waited for as TBB's users do: the waiting thread helps.
void tbbGlobalAsync(benchmark::State& state) {
    const auto blocks = state.range(0);
    for (auto _ : state) {
        Countdown countdown(blocks);
        tbb::task_group group;
        for (std::int64_t i = 0; i < blocks; ++i) group.run([&countdown] { countdown.done(); });
        group.wait();
        countdown.wait();
    }
    state.SetItemsProcessed(state.iterations() * blocks);
}
BENCHMARK(tbbGlobalAsync)->Arg(1000)->Arg(100000)->UseRealTime();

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

void tbbGlobalAsyncFromWorkers(benchmark::State& state) {
    const auto blocks = state.range(0);
    const auto share = blocks / width;
    for (auto _ : state) {
        Countdown countdown(share * width);
        tbb::task_group group;
        for (int p = 0; p < width; ++p) {
            group.run([&countdown, &group, share] {
                for (std::int64_t i = 0; i < share; ++i) group.run([&countdown] { countdown.done(); });
            });
        }
        group.wait();
        countdown.wait();
    }
    state.SetItemsProcessed(state.iterations() * share * width);
}
BENCHMARK(tbbGlobalAsyncFromWorkers)->Arg(100000)->UseRealTime();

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
// Its peer is tbbGlobalAsync: a task_group is TBB's way to count and wait.

// Blocks per second through one serial queue, waited for with a final sync.
template <class Queue>
void runSerialAsync(benchmark::State& state, Queue& queue) {
    const auto blocks = state.range(0);
    long sum = 0;
    for (auto _ : state) {
        for (std::int64_t i = 0; i < blocks; ++i) queue.async([&sum] { ++sum; });
        queue.sync([] {});
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * blocks);
}

void serialAsync(benchmark::State& state) {
    DispatchQueue queue("bench.serial");
    runSerialAsync(state, queue);
}
BENCHMARK(serialAsync)->Arg(1000)->Arg(10000)->UseRealTime();

// One thread that runs the blocks it pops from TBB's concurrent queue, in order: the serial
// executor one would write with TBB. It sleeps in the queue's blocking pop when idle.
class TbbSerialExecutor {
public:
    TbbSerialExecutor() : thread_([this] {
        for (;;) {
            std::function<void()> block;
            blocks_.pop(block);
            if (!block) return;
            block();
        }
    }) {}
    ~TbbSerialExecutor() {
        blocks_.push({});
        thread_.join();
    }
    void async(std::function<void()> block) { blocks_.push(std::move(block)); }
    void sync(const std::function<void()>& block) {
        Countdown ran(1);
        blocks_.push([&] {
            block();
            ran.done();
        });
        ran.wait();
    }

private:
    tbb::concurrent_bounded_queue<std::function<void()>> blocks_;
    std::thread thread_;
};

void tbbSerialAsync(benchmark::State& state) {
    TbbSerialExecutor queue;
    runSerialAsync(state, queue);
}
BENCHMARK(tbbSerialAsync)->Arg(1000)->Arg(10000)->UseRealTime();

// Round trip of an uncontended sync on a serial queue: it runs on the caller's thread.
void serialSync(benchmark::State& state) {
    startPool();
    DispatchQueue queue("bench.sync");
    int value = 0;
    for (auto _ : state) benchmark::DoNotOptimize(queue.syncResult([&] { return ++value; }));
}
BENCHMARK(serialSync);

// What a serial queue's sync stands for when it only guards state: a lock.
void tbbSerialSync(benchmark::State& state) {
    tbb::spin_mutex mutex;
    int value = 0;
    for (auto _ : state) {
        tbb::spin_mutex::scoped_lock lock(mutex);
        benchmark::DoNotOptimize(++value);
    }
}
BENCHMARK(tbbSerialSync);

// Many blocks of the pool each syncing on one serial queue at once, far more than the pool
// has threads: the queue passes from one waiting caller to the next.
void serialSyncFromJobs(benchmark::State& state) {
    const auto jobs = state.range(0);
    DispatchQueue queue("bench.sync-from-jobs");
    long sum = 0;  // guarded by the queue
    for (auto _ : state) {
        Countdown countdown(jobs);
        for (std::int64_t i = 0; i < jobs; ++i) {
            DispatchQueue::global().async([&] {
                queue.sync([&sum] { ++sum; });
                countdown.done();
            });
        }
        countdown.wait();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * jobs);
}
BENCHMARK(serialSyncFromJobs)->Arg(1000)->UseRealTime();

// The same with TBB: tasks of a task_group taking a fair (queuing) mutex in turn.
void tbbSerialSyncFromJobs(benchmark::State& state) {
    const auto jobs = state.range(0);
    tbb::queuing_mutex mutex;
    long sum = 0;
    for (auto _ : state) {
        tbb::task_group group;
        for (std::int64_t i = 0; i < jobs; ++i) {
            group.run([&] {
                tbb::queuing_mutex::scoped_lock lock(mutex);
                ++sum;
            });
        }
        group.wait();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * jobs);
}
BENCHMARK(tbbSerialSyncFromJobs)->Arg(1000)->UseRealTime();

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
