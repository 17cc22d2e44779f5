// Lines per second through LogMan (both outputs, our formatting, a serial queue per output)
// against spdlog's asynchronous loggers set up the same way: one thread pool, of one thread,
// per output, built once outside the timed loop, and the line handed over ready-made, in
// the same run; and how long one info(_:) call keeps its caller while the file output is
// busy. A round of either ends when every line is written. Standard output goes to
// /dev/null while a benchmark runs.
//
// And the file output alone, on the calling thread: lines into a file with room, against lines
// into a full file whose folder is read-only, so it cannot be archived (what a person with
// such a folder waits for on every line).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/details/thread_pool.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "CorvaleKit/foundation/CorvaleApp.h"
#include "Lumeno/LogMan.h"
#include "Lumeno/RotatingFileSink.h"
#include "Lumeno/SampleFileRotationDelegate.h"
#include "System/Foundation/Bundle.h"
#include "System/Foundation/FileManager.h"
#include "System/Foundation/URL.h"
#include "bench/ScratchHome.h"

namespace {

constexpr int kLinesPerRound = 100000;
const std::string kMessage = "update check: the feed answered with 3 items, none newer than 1.4.2 (build 142)";

void useBuiltApplication() {
    static const bool once = [] {
        corvale::bench::scratchHome("logman-bench");
        sys::Bundle::overrideMainBundleForTesting(sys::URL::fileURLWithPath(CORVALE_BUILD_DIR "/Lumeno.app", true));
        return true;
    }();
    (void)once;
}

// Standard output goes to /dev/null for a scope; the report's own lines are printed outside.
class SilentStdout {
public:
    SilentStdout() {
        std::cout.flush();
        std::fflush(stdout);
        saved_ = ::dup(1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    ~SilentStdout() {
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
    }

private:
    int saved_;
};

lumeno::LogMan& manager() {
    static lumeno::LogMan* log = [] {
        useBuiltApplication();
        return new lumeno::LogMan("bench");
    }();
    return *log;
}

// The line LogMan writes for kMessage, so both sides move the same bytes.
std::string readyMadeLine() { return "01-01 12:00:00 <Main> [Info] " + kMessage; }

std::vector<spdlog::sink_ptr> spdlogSinks() {
    static std::vector<spdlog::sink_ptr> sinks = [] {
        useBuiltApplication();
        auto folder = corvale::CorvaleApp::getAppSanboxLogsPath().appendingPathComponent("spdlog", true);
        sys::FileManager::defaultManager().createDirectory(folder, true);
        auto console = std::make_shared<spdlog::sinks::stdout_sink_st>();
        console->set_pattern("%v");
        auto file = std::make_shared<lumeno::RotatingFileSink>(folder.appendingPathComponent("app.log"),
                                                                std::make_shared<lumeno::SampleFileRotationDelegate>());
        return std::vector<spdlog::sink_ptr>{console, file};
    }();
    return sinks;
}

void BM_LogManLines(benchmark::State& state) {
    auto& log = manager();
    SilentStdout silent;
    for (auto _ : state) {
        for (int i = 0; i < kLinesPerRound; ++i) log.info(kMessage);
        if (!log.flush(std::chrono::minutes(2))) state.SkipWithError("the outputs did not drain");
    }
    state.SetItemsProcessed(state.iterations() * kLinesPerRound);
}

// Passes lines on to a sink and counts them, so a round can wait until the output's own
// thread has written every line, without tearing its pool down.
class CountingSink : public spdlog::sinks::sink {
public:
    explicit CountingSink(spdlog::sink_ptr inner) : inner_(std::move(inner)) {}
    void log(const spdlog::details::log_msg& message) override {
        inner_->log(message);
        std::lock_guard lock(mutex_);
        ++written_;
        changed_.notify_all();
    }
    void flush() override { inner_->flush(); }
    void set_pattern(const std::string& pattern) override { inner_->set_pattern(pattern); }
    void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override {
        inner_->set_formatter(std::move(formatter));
    }
    void waitFor(std::uint64_t lines) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return written_ >= lines; });
    }
    std::uint64_t written() {
        std::lock_guard lock(mutex_);
        return written_;
    }

private:
    spdlog::sink_ptr inner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t written_ = 0;
};

// As LogMan is built: each output behind a queue and a thread of its own.
struct SpdlogPerOutput {
    struct Output {
        std::shared_ptr<CountingSink> sink;
        std::shared_ptr<spdlog::details::thread_pool> pool;
        std::shared_ptr<spdlog::async_logger> logger;
    };
    std::vector<Output> outputs;

    SpdlogPerOutput() {
        for (const auto& sink : spdlogSinks()) {
            Output output;
            output.sink = std::make_shared<CountingSink>(sink);
            output.pool = std::make_shared<spdlog::details::thread_pool>(8192, 1);
            // Blocks the caller when its queue is full, as LogMan's queues never drop a line.
            output.logger = std::make_shared<spdlog::async_logger>("bench", output.sink, output.pool,
                                                                   spdlog::async_overflow_policy::block);
            outputs.push_back(std::move(output));
        }
    }
    void log(const std::string& line) {
        for (auto& output : outputs) output.logger->log(spdlog::level::info, spdlog::string_view_t(line));
    }
    // Waits until every output has written `lines` lines in all.
    void waitFor(std::uint64_t lines) {
        for (auto& output : outputs) output.sink->waitFor(lines);
    }
    std::uint64_t written() { return outputs.front().sink->written(); }
};

void BM_SpdlogAsyncLines(benchmark::State& state) {
    const std::string line = readyMadeLine();
    SilentStdout silent;
    SpdlogPerOutput log;
    std::uint64_t logged = 0;
    for (auto _ : state) {
        for (int i = 0; i < kLinesPerRound; ++i) log.log(line);
        logged += kLinesPerRound;
        log.waitFor(logged);
    }
    state.SetItemsProcessed(state.iterations() * kLinesPerRound);
}

void BM_SpdlogSyncLines(benchmark::State& state) {
    const auto sinks = spdlogSinks();
    const std::string line = readyMadeLine();
    spdlog::logger logger("bench", sinks.begin(), sinks.end());
    SilentStdout silent;
    for (auto _ : state) {
        for (int i = 0; i < kLinesPerRound; ++i) logger.log(spdlog::level::info, spdlog::string_view_t(line));
    }
    state.SetItemsProcessed(state.iterations() * kLinesPerRound);
}

// Each call timed on its own, the outputs kept busy by the calls before it.
template <class Call>
void measureCalls(benchmark::State& state, Call call) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> nanoseconds;
    nanoseconds.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        const auto start = Clock::now();
        call();
        nanoseconds.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
    }
    std::sort(nanoseconds.begin(), nanoseconds.end());
    auto at = [&](double q) { return nanoseconds[static_cast<std::size_t>(q * double(nanoseconds.size() - 1))]; };
    state.counters["median_ns"] = at(0.5);
    state.counters["p99_ns"] = at(0.99);
    state.counters["max_ns"] = nanoseconds.back();
}

void BM_LogManCallWhileBusy(benchmark::State& state) {
    auto& log = manager();
    SilentStdout silent;
    measureCalls(state, [&] { log.info(kMessage); });
    log.flush(std::chrono::minutes(2));
}

void BM_SpdlogAsyncCallWhileBusy(benchmark::State& state) {
    const std::string line = readyMadeLine();
    SilentStdout silent;
    SpdlogPerOutput log;
    const auto before = log.written();
    measureCalls(state, [&] { log.log(line); });
    log.waitFor(before + static_cast<std::uint64_t>(state.iterations()));
}

// Root writes into read-only folders; for the calling thread only, it gives that up for a scope.
class NoModeOverride {
public:
    NoModeOverride() { set(false); }
    ~NoModeOverride() { set(true); }

private:
    static void set(bool on) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
        if (::syscall(SYS_capget, &header, data) != 0) return;
        auto& entry = data[CAP_TO_INDEX(CAP_DAC_OVERRIDE)];
        entry.effective = on ? entry.effective | (entry.permitted & CAP_TO_MASK(CAP_DAC_OVERRIDE))
                             : entry.effective & ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
        ::syscall(SYS_capset, &header, data);
    }
};

// state.range(0): 0, a file with room (archived when full, as usual); 1, a full file in a
// read-only folder.
void BM_FileOutputLines(benchmark::State& state) {
    useBuiltApplication();
    const bool stuck = state.range(0) == 1;
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(corvale::CorvaleApp::getAppSanboxLogsPath().path()) / (stuck ? "stuck" : "room");
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (stuck) {
        std::ofstream(folder / "app.log").close();
        fs::resize_file(folder / "app.log", lumeno::RotatingFileSink::kMaximumFileSize + 1);
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    }
    auto sink = std::make_shared<lumeno::RotatingFileSink>(
        sys::URL::fileURLWithPath((folder / "app.log").string()), std::make_shared<lumeno::SampleFileRotationDelegate>());
    spdlog::logger logger("file", sink);
    const std::string line = readyMadeLine();
    {
        NoModeOverride noOverride;
        SilentStdout silent;
        for (auto _ : state) {
            for (int i = 0; i < kLinesPerRound; ++i) logger.log(spdlog::level::info, spdlog::string_view_t(line));
            logger.flush();
        }
    }
    fs::permissions(folder, fs::perms::owner_all);
    state.SetItemsProcessed(state.iterations() * kLinesPerRound);
}

}  // namespace

BENCHMARK(BM_FileOutputLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_LogManLines)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SpdlogAsyncLines)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SpdlogSyncLines)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_LogManCallWhileBusy)->Iterations(200000);
BENCHMARK(BM_SpdlogAsyncCallWhileBusy)->Iterations(200000);
