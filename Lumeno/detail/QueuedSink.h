#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/sink.h>

#include "System/Dispatch/DispatchQueue.h"

namespace lumeno::detail {

// Hands each line to another sink on a serial queue of its own, so the caller returns at
// once and the lines reach that sink in the order they came. Lines wait in a batch; one
// block on the queue writes all that gathered since the last, so a flood costs one hop per
// batch rather than per line.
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
    struct Line {
        spdlog::log_clock::time_point time;
        spdlog::source_loc source;
        spdlog::level::level_enum level;
        std::string text;
    };
    void writeBatch();

    const sys::DispatchQueue queue_;
    const std::shared_ptr<spdlog::sinks::sink> output_;
    std::mutex mutex_;
    std::vector<Line> pending_;
    bool scheduled_ = false;  // a block that takes `pending_` is on the queue
    bool failing_ = false;    // only touched on the queue
};

}  // namespace lumeno::detail
