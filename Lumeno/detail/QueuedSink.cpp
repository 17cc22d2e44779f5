#include "Lumeno/detail/QueuedSink.h"

#include <condition_variable>
#include <cstdio>
#include <exception>
#include <utility>

namespace lumeno::detail {

QueuedSink::QueuedSink(std::string label, std::shared_ptr<spdlog::sinks::sink> output)
    : queue_(std::move(label)), output_(std::move(output)) {}

namespace {

// A flood may leave big buffers behind; past this they are given back after the batch.
constexpr std::size_t kKeptTextCapacity = 1 << 20;
// Batches one block writes before it lets other queues' work have its thread.
constexpr int kRoundsPerBlock = 64;
constexpr auto kGatherTime = std::chrono::milliseconds(1);

}  // namespace

template <class Work>
void QueuedSink::guarded(Work work) {
    try {
        work();
        if (failing_) failing_ = false;
    } catch (const std::exception& error) {
        // An output that throws must not stop the queue, nor fill the screen.
        if (!failing_) std::fprintf(stderr, "LogMan: %s cannot write: %s\n", label().c_str(), error.what());
        failing_ = true;
    }
}

void QueuedSink::log(const spdlog::details::log_msg& msg) {
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        pending_.lines.push_back({msg.time, msg.source, msg.level, pending_.text.size(), msg.payload.size()});
        pending_.text.append(msg.payload.data(), msg.payload.size());
        schedule = !scheduled_;
        scheduled_ = true;
    }
    // The first line after a quiet spell lets the others gather for a moment, so a burst
    // is written in a few batches instead of waking the writer for every line.
    if (schedule) queue_.asyncAfter(kGatherTime, [self = shared_from_this()] { self->writeBatch(); });
}

void QueuedSink::writeBatch() {
    for (int round = 0;; ++round) {
        {
            std::lock_guard lock(mutex_);
            if (pending_.lines.empty()) {
                scheduled_ = false;
                return;
            }
            if (round == kRoundsPerBlock) {
                // Still flooded: give the worker back and carry on in a new block.
                queue_.async([self = shared_from_this()] { self->writeBatch(); });
                return;
            }
            std::swap(pending_, writing_);
        }
        for (const auto& line : writing_.lines) {
            const spdlog::string_view_t text(writing_.text.data() + line.offset, line.size);
            guarded([&] { output_->log(spdlog::details::log_msg(line.time, line.source, label(), line.level, text)); });
        }
        guarded([&] { output_->flush(); });
        writing_.lines.clear();
        writing_.text.clear();
        if (writing_.text.capacity() > kKeptTextCapacity) {
            writing_.text.shrink_to_fit();
            writing_.lines.shrink_to_fit();
        }
    }
}

void QueuedSink::flush() {
    queue_.async([self = shared_from_this()] { self->guarded([&] { self->output_->flush(); }); });
}

// The output is only ever touched on the queue, and lines already logged keep the form
// they were logged under.
void QueuedSink::set_pattern(const std::string& pattern) {
    queue_.async([output = output_, pattern] { output->set_pattern(pattern); });
}

void QueuedSink::set_formatter(std::unique_ptr<spdlog::formatter> formatter) {
    std::shared_ptr<spdlog::formatter> shared(std::move(formatter));
    queue_.async([output = output_, shared] { output->set_formatter(shared->clone()); });
}

bool QueuedSink::waitUntilWritten(std::chrono::steady_clock::time_point deadline) {
    struct Signal {
        std::mutex mutex;
        std::condition_variable done;
        bool reached = false;
    };
    auto signal = std::make_shared<Signal>();
    // Writes what is waiting at once rather than after the gathering moment.
    queue_.async([self = shared_from_this(), signal] {
        self->writeBatch();
        std::lock_guard lock(signal->mutex);
        signal->reached = true;
        signal->done.notify_all();
    });
    std::unique_lock lock(signal->mutex);
    return signal->done.wait_until(lock, deadline, [&] { return signal->reached; });
}

}  // namespace lumeno::detail
