#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/sink.h>

#include "System/Dispatch/DispatchQueue.h"

namespace lumeno::detail {

// Hands each line to another sink on a serial queue of its own, so the caller returns at
// once and the lines reach that sink in the order they came. Lines wait in a batch; a block
// on the queue writes it, flushes the output, and takes the next batch while lines keep
// coming, so a flood costs the callers no hop at all.
class QueuedSink final : public spdlog::sinks::sink, public std::enable_shared_from_this<QueuedSink> {
public:
    // `label` names the queue.
    QueuedSink(std::string label, std::shared_ptr<spdlog::sinks::sink> output);

    void log(const spdlog::details::log_msg& msg) override;
    // Asks the output to flush once what came before is written; returns at once.
    void flush() override;
    void set_pattern(const std::string& pattern) override;
    void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override;

    // Waits until every line logged before the call has reached the output, up to the
    // deadline; false when time ran out first.
    bool waitUntilWritten(std::chrono::steady_clock::time_point deadline);

    const std::string& label() const { return queue_.label(); }

private:
    // Lines waiting, their texts end to end in one buffer: a line costs the caller no
    // allocation of its own, and the writer frees nothing another thread allocated.
    struct Batch {
        struct Line {
            spdlog::log_clock::time_point time;
            spdlog::source_loc source;
            spdlog::level::level_enum level;
            std::size_t offset, size;
        };
        std::string text;
        std::vector<Line> lines;
    };
    void writeBatch();
    // Runs output work on the queue, reporting the first of a run of failures on standard
    // error.
    template <class Work>
    void guarded(Work work);

    const sys::DispatchQueue queue_;
    const std::shared_ptr<spdlog::sinks::sink> output_;
    // What the callers touch and what the writer touches lie on cache lines of their own,
    // so neither slows the other down.
    alignas(64) std::mutex mutex_;
    Batch pending_;
    bool scheduled_ = false;  // a block that takes `pending_` is on the queue or running
    // Only touched on the queue: the batch being written, whose buffers the next one reuses.
    alignas(64) Batch writing_;
    bool failing_ = false;
};

}  // namespace lumeno::detail
