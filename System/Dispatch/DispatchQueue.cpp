#include "System/Dispatch/DispatchQueue.h"

#include "System/Dispatch/detail/BlockedWait.h"
#include "System/Dispatch/detail/MainQueue.h"
#include "System/Dispatch/detail/PoolJob.h"
#include "System/Dispatch/detail/TimerThread.h"
#include "System/Dispatch/detail/WorkerPool.h"
#include "System/Base/Fatal.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace sys {

namespace {

using Clock = std::chrono::steady_clock;
using detail::MainQueue;
using detail::PoolJob;
using detail::TimerThread;
using detail::WorkerPool;

// A serial queue drains this many blocks before it gives its worker back, so one busy
// queue cannot hold a thread that other queues' work is waiting for.
constexpr int serialBatch = 16;

enum class Kind { main, global, serial, concurrent };

const char* qosName(QoS qos) {
    switch (qos) {
    case QoS::background: return "background";
    case QoS::utility: return "utility";
    case QoS::standard: return "default";
    case QoS::userInitiated: return "user-initiated";
    case QoS::userInteractive: return "user-interactive";
    }
    return "default";
}

// Ownership of a serial queue passes to a waiting sync() caller through this, with the
// blocks submitted ahead of it, which the caller runs on its own thread before its own. So
// a waiter never needs a worker of the pool to get the queue: were the pool filled with
// waiters, none would come.
struct SyncHandoff {
    std::mutex mutex;
    std::condition_variable ready;
    bool owned = false;
    std::vector<DispatchQueue::Block> ahead;

    void give(std::vector<DispatchQueue::Block> blocks) {
        {
            std::lock_guard lock(mutex);
            ahead = std::move(blocks);
            owned = true;
        }
        ready.notify_one();
    }
    std::vector<DispatchQueue::Block> take() {
        std::unique_lock lock(mutex);
        ready.wait(lock, [this] { return owned; });
        return std::move(ahead);
    }
};

}  // namespace

struct DispatchQueue::State : std::enable_shared_from_this<DispatchQueue::State>, PoolJob::Runner {
    State(std::string label, Kind kind, QoS qos) : label(std::move(label)), kind(kind), qos(qos) {}

    const std::string label;
    const Kind kind;
    const QoS qos;

    // Serial queues only.
    struct Item {
        Block block;
        std::shared_ptr<SyncHandoff> handoff;
    };
    // Who holds the queue. A drain that is scheduled but has not started yet may be
    // overtaken by a sync() caller, which then runs the waiting blocks itself; the drain
    // finds the queue taken and does nothing. Sync waiters are only queued while a drain
    // runs or a caller holds the queue, never while one is merely scheduled.
    enum class Owner { none, scheduled, draining, caller };
    std::mutex mutex;
    std::deque<Item> items;
    Owner owner = Owner::none;

    void runBlock(const Block& block);
    void runJob(Block& block) noexcept override;
    void runOnPool(Block block);
    void scheduleDrain();
    void drain();
    void passOn(std::unique_lock<std::mutex>& lock);
    void release();
};

namespace {

// The queues whose blocks this thread is running, innermost last.
thread_local std::vector<const DispatchQueue::State*> runningQueues;

class RunningOn {
public:
    explicit RunningOn(const DispatchQueue::State* state) { runningQueues.push_back(state); }
    ~RunningOn() { runningQueues.pop_back(); }
    RunningOn(const RunningOn&) = delete;
    RunningOn& operator=(const RunningOn&) = delete;
};

bool isRunningOn(const DispatchQueue::State* state) {
    return std::find(runningQueues.begin(), runningQueues.end(), state) != runningQueues.end();
}

}  // namespace

void DispatchQueue::State::runBlock(const Block& block) {
    RunningOn running(this);
    try {
        block();
    } catch (const std::exception& error) {
        fatal("uncaught exception in a block on queue \"" + label + "\": " + error.what());
    } catch (...) {
        fatal("uncaught exception in a block on queue \"" + label + "\"");
    }
}

void DispatchQueue::State::runJob(Block& block) noexcept {
    if (kind == Kind::serial) {
        drain();
    } else {
        runBlock(block);
    }
}

void DispatchQueue::State::runOnPool(Block block) {
    // A global queue lives as long as the process, so its jobs need not keep it alive, and
    // the workers do not all count references on the same few queues.
    std::shared_ptr<PoolJob::Runner> runner =
        kind == Kind::global ? std::shared_ptr<PoolJob::Runner>(std::shared_ptr<PoolJob::Runner>(), this)
                             : shared_from_this();
    WorkerPool::shared().submit(qos, PoolJob{std::move(runner), std::move(block)});
}

void DispatchQueue::State::scheduleDrain() { WorkerPool::shared().submit(qos, PoolJob{shared_from_this(), {}}); }

void DispatchQueue::State::drain() {
    std::unique_lock lock(mutex);
    if (owner != Owner::scheduled) return;  // a sync() caller took the queue first
    owner = Owner::draining;
    for (int ran = 0;; ++ran) {
        if (ran == serialBatch || (!items.empty() && items.front().handoff)) {
            passOn(lock);
            return;
        }
        if (items.empty()) {
            owner = Owner::none;
            return;
        }
        Item item = std::move(items.front());
        items.pop_front();
        lock.unlock();
        runBlock(item.block);
        lock.lock();
    }
}

// The holder of the queue lets it go (the lock held): to the first sync() caller waiting,
// with the blocks ahead of it; else to a drain on the pool; else to no one.
void DispatchQueue::State::passOn(std::unique_lock<std::mutex>& lock) {
    auto waiter = std::find_if(items.begin(), items.end(), [](const Item& item) { return item.handoff != nullptr; });
    if (waiter != items.end()) {
        std::vector<Block> ahead;
        ahead.reserve(static_cast<std::size_t>(waiter - items.begin()));
        for (auto it = items.begin(); it != waiter; ++it) ahead.push_back(std::move(it->block));
        auto handoff = std::move(waiter->handoff);
        items.erase(items.begin(), waiter + 1);
        owner = Owner::caller;
        lock.unlock();
        handoff->give(std::move(ahead));
        return;
    }
    if (items.empty()) {
        owner = Owner::none;
        return;
    }
    owner = Owner::scheduled;
    lock.unlock();
    scheduleDrain();
}

void DispatchQueue::State::release() {
    std::unique_lock lock(mutex);
    passOn(lock);
}

DispatchQueue::DispatchQueue(std::string label, Attributes attributes, QoS qos)
    : state_(std::make_shared<State>(std::move(label),
                                     attributes == Attributes::serial ? Kind::serial : Kind::concurrent,
                                     qos)) {}

DispatchQueue::DispatchQueue(std::shared_ptr<State> state) : state_(std::move(state)) {}

DispatchQueue& DispatchQueue::main() {
    static DispatchQueue queue(std::make_shared<State>("sys.main-thread", Kind::main, QoS::userInteractive));
    return queue;
}

DispatchQueue& DispatchQueue::global(QoS qos) {
    // Never destroyed: their jobs hold them without a reference, and workers may still run
    // them while the process exits.
    static auto* queues = [] {
        auto make = [](QoS q) {
            return DispatchQueue(std::make_shared<State>(std::string("sys.global.") + qosName(q), Kind::global, q));
        };
        return new std::array<DispatchQueue, 5>{make(QoS::background), make(QoS::utility), make(QoS::standard),
                                                make(QoS::userInitiated), make(QoS::userInteractive)};
    }();
    return (*queues)[static_cast<std::size_t>(qos)];
}

const std::string& DispatchQueue::label() const { return state_->label; }

QoS DispatchQueue::qos() const { return state_->qos; }

bool DispatchQueue::isSerial() const { return state_->kind == Kind::serial || state_->kind == Kind::main; }

void DispatchQueue::async(Block block) const {
    if (!block) return;
    switch (state_->kind) {
    case Kind::main:
        MainQueue::shared().post([state = state_, block = std::move(block)] { state->runBlock(block); });
        return;
    case Kind::global:
    case Kind::concurrent:
        state_->runOnPool(std::move(block));
        return;
    case Kind::serial: {
        std::unique_lock lock(state_->mutex);
        state_->items.push_back({std::move(block), nullptr});
        if (state_->owner != State::Owner::none) return;
        state_->owner = State::Owner::scheduled;
        lock.unlock();
        state_->scheduleDrain();
        return;
    }
    }
}

void DispatchQueue::asyncAfter(Duration delay, Block block) const {
    if (!block) return;
    auto deadline = Clock::now() + std::max(delay, Duration::zero());
    if (state_->kind == Kind::main) {
        MainQueue::shared().postAt(deadline, [state = state_, block = std::move(block)] { state->runBlock(block); });
        return;
    }
    TimerThread::shared().schedule(deadline, [queue = *this, block = std::move(block)]() mutable {
        queue.async(std::move(block));
    });
}

void DispatchQueue::sync(const Block& block) const {
    if (!block) return;
    State& state = *state_;
    switch (state.kind) {
    case Kind::main: {
        if (isMainThread()) {
            fatal("DispatchQueue::main().sync() called on the main thread: it would wait for itself forever");
        }
        // Main-queue work must run on the main thread, so the block travels there and this
        // thread waits for it.
        struct Done {
            std::mutex mutex;
            std::condition_variable finished;
            bool done = false;
            std::exception_ptr error;
        };
        auto done = std::make_shared<Done>();
        MainQueue::shared().post([state = state_, &block, done] {
            RunningOn running(state.get());
            std::exception_ptr error;
            try {
                block();
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lock(done->mutex);
            done->error = error;
            done->done = true;
            done->finished.notify_one();
        });
        detail::BlockedWait waiting;
        std::unique_lock lock(done->mutex);
        done->finished.wait(lock, [&] { return done->done; });
        if (done->error) std::rethrow_exception(done->error);
        return;
    }
    case Kind::global:
    case Kind::concurrent: {
        // Blocks of a concurrent queue run side by side, so the caller's thread serves.
        RunningOn running(&state);
        block();
        return;
    }
    case Kind::serial: {
        if (isRunningOn(&state)) {
            fatal("DispatchQueue::sync() called on the serial queue \"" + state.label +
                  "\" from a block it is running: it would wait for itself forever");
        }
        std::vector<Block> ahead;
        std::unique_lock lock(state.mutex);
        if (state.owner == State::Owner::none) {
            state.owner = State::Owner::caller;
            lock.unlock();
        } else if (state.owner == State::Owner::scheduled) {
            // No drain has started: this thread runs what waits, rather than wait for a
            // worker to do it.
            state.owner = State::Owner::caller;
            for (auto& item : state.items) ahead.push_back(std::move(item.block));
            state.items.clear();
            lock.unlock();
        } else {
            auto handoff = std::make_shared<SyncHandoff>();
            state.items.push_back({nullptr, handoff});
            lock.unlock();
            detail::BlockedWait waiting;
            ahead = handoff->take();
        }
        // The caller holds the queue: run what came before, then the block, on this
        // thread; then let the queue go on.
        struct Release {
            State& state;
            ~Release() { state.release(); }
        } release{state};
        for (const auto& earlier : ahead) state.runBlock(earlier);
        ahead.clear();
        RunningOn running(&state);
        block();
        return;
    }
    }
}

bool DispatchQueue::isMainThread() {
    // The initial thread's id is the process id; a fork's child gets its own of both.
    return ::gettid() == ::getpid();
}

std::string DispatchQueue::currentQueueLabel() {
    if (!runningQueues.empty()) return runningQueues.back()->label;
    if (isMainThread()) return main().label();
    return {};
}

}  // namespace sys
