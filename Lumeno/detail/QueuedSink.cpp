#include "Lumeno/detail/QueuedSink.h"

#include <condition_variable>
#include <cstdio>
#include <exception>
#include <utility>

namespace lumeno::detail {

QueuedSink::QueuedSink(std::string label, std::shared_ptr<spdlog::sinks::sink> output)
    : queue_(std::move(label)), output_(std::move(output)) {}

void QueuedSink::log(const spdlog::details::log_msg& msg) {
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        pending_.push_back({msg.time, msg.source, msg.level, std::string(msg.payload.data(), msg.payload.size())});
        schedule = !scheduled_;
        scheduled_ = true;
    }
    if (schedule) queue_.async([self = shared_from_this()] { self->writeBatch(); });
}

void QueuedSink::writeBatch() {
    std::vector<Line> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(pending_);
        scheduled_ = false;
    }
    for (const Line& line : batch) {
        try {
            output_->log(spdlog::details::log_msg(line.time, line.source, label(), line.level, line.text));
            failing_ = false;
        } catch (const std::exception& error) {
            // An output that throws must not stop the queue, nor fill the screen.
            if (!failing_) std::fprintf(stderr, "LogMan: %s cannot write: %s\n", label().c_str(), error.what());
            failing_ = true;
        }
    }
}

void QueuedSink::flush() {
    queue_.async([output = output_] {
        try {
            output->flush();
        } catch (const std::exception&) {
            // A flush that fails has nothing left to save; the next line reports the output.
        }
    });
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
    queue_.async([signal] {
        std::lock_guard lock(signal->mutex);
        signal->reached = true;
        signal->done.notify_all();
    });
    std::unique_lock lock(signal->mutex);
    return signal->done.wait_until(lock, deadline, [&] { return signal->reached; });
}

}  // namespace lumeno::detail
