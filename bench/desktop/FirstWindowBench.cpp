// Exec to first window mapped and peak memory (maximum resident set) of two programs that
// open one empty window, run in turn under one private Xvfb: the NSWindow program on the
// desktop integration and a bare Qt Widgets program. Ends with the ratios of the two.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/System/AppKit/Qt/XvfbServer.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

corvale::test::XvfbServer server;
xcb_connection_t* connection = nullptr;

struct Totals {
    double seconds = 0;
    double peakKiB = 0;
    int runs = 0;
};
std::map<std::string, Totals> totals;

bool connect() {
    if (connection) return true;
    if (server.start().empty()) return false;
    server.clientConnected();
    connection = xcb_connect(server.display().c_str(), nullptr);
    if (xcb_connection_has_error(connection)) return false;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    return true;
}

// Waits, at most `bound`, for a window to be mapped on the root window.
bool waitForMap(std::chrono::seconds bound) {
    auto deadline = Clock::now() + bound;
    while (Clock::now() < deadline) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection);
        if (!event) {
            if (xcb_connection_has_error(connection)) return false;
            pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
            ::poll(&fd, 1, 10);
            continue;
        }
        bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        std::free(event);
        if (mapped) return true;
    }
    return false;
}

void runProgram(benchmark::State& state, const char* path, const std::string& name) {
    if (!connect()) {
        state.SkipWithError("Xvfb could not be started");
        return;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool ours = !entry.rfind("DISPLAY=", 0) || !entry.rfind("QT_QPA_PLATFORM=", 0) ||
                    !entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) || !entry.rfind("XDG_RUNTIME_DIR=", 0);
        if (!ours) env.push_back(entry);
    }
    static std::string runtime = [] {
        char folder[] = "/tmp/corvale-bench-run-XXXXXX";
        return std::string(::mkdtemp(folder) ? folder : "/tmp");
    }();
    env.push_back("XDG_RUNTIME_DIR=" + runtime);
    env.push_back("DISPLAY=" + server.display());
    // No session bus to start or reach: the same for both programs.
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/corvale-no-bus");
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = path;
    char* argv[] = {program.data(), nullptr};

    for (auto _ : state) {
        auto start = Clock::now();
        pid_t pid = -1;
        if (::posix_spawn(&pid, path, nullptr, nullptr, argv, envp.data()) != 0) {
            state.SkipWithError("cannot start the program");
            return;
        }
        bool mapped = waitForMap(std::chrono::seconds(20));
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        ::kill(pid, SIGTERM);
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        if (!mapped) {
            state.SkipWithError("no window was mapped");
            return;
        }
        state.SetIterationTime(seconds);
        auto& total = totals[name];
        total.seconds += seconds;
        total.peakKiB += static_cast<double>(usage.ru_maxrss);
        ++total.runs;
        state.counters["peak_KiB"] = static_cast<double>(usage.ru_maxrss);
    }
}

void BM_FirstWindow_NSWindow(benchmark::State& state) { runProgram(state, CORVALE_EMPTY_NSWINDOW, "nswindow"); }
void BM_FirstWindow_BareQt(benchmark::State& state) { runProgram(state, CORVALE_EMPTY_QTWINDOW, "qt"); }

// Alternating, so both meet the same machine and server state.
BENCHMARK(BM_FirstWindow_BareQt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_FirstWindow_NSWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_FirstWindow_BareQt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_FirstWindow_NSWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& ns = totals["nswindow"];
    auto& qt = totals["qt"];
    if (ns.runs && qt.runs) {
        double nsTime = ns.seconds / ns.runs, qtTime = qt.seconds / qt.runs;
        double nsPeak = ns.peakKiB / ns.runs, qtPeak = qt.peakKiB / qt.runs;
        std::printf("first window mapped: NSWindow %.1f ms, bare Qt %.1f ms, ratio %.2f (goal <= 1.20)\n",
                    nsTime * 1000, qtTime * 1000, nsTime / qtTime);
        std::printf("peak memory: NSWindow %.0f KiB, bare Qt %.0f KiB, ratio %.2f (goal <= 1.30)\n", nsPeak, qtPeak,
                    nsPeak / qtPeak);
    }
    if (connection) xcb_disconnect(connection);
    return 0;
}
