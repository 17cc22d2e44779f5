// Start-up of our windows against a bare Qt Widgets program, run in turn under one private
// Xvfb, with peak memory (maximum resident set):
// - exec to first window mapped: one empty NSWindow on the desktop integration against an
//   empty Qt window;
// - exec to the first painted frame: Lumeno's window against a bare Qt window of the same size,
//   and against the same guide written straight in Qt Widgets (what the content itself costs).
//   A frame counts as painted when nearly all of the window's pixels have left the server's
//   black: both programs paint their whole window in their first frame.
// Ends with the ratios of each pair.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/System/AppKit/Qt/XvfbServer.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

corvale::test::XvfbServer server;
xcb_connection_t* connection = nullptr;
xcb_window_t root = 0;

// Every run of each program: its time to the awaited window, its peak memory and the processor
// time it had used when stopped (which a loaded machine disturbs less than the wall clock).
struct Runs {
    std::vector<double> seconds, peakKiB, cpuSeconds;
};
std::map<std::string, Runs> runs;

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

bool connect() {
    if (connection) return true;
    if (server.start().empty()) return false;
    server.clientConnected();
    connection = xcb_connect(server.display().c_str(), nullptr);
    if (xcb_connection_has_error(connection)) return false;
    root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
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

// The shown top-level window of at least 300 by 300, if any.
xcb_window_t shownWindow() {
    xcb_window_t found = 0;
    auto tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (!tree) return 0;
    xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        auto attributes = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr);
        bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (!viewable) continue;
        auto geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, children[i]), nullptr);
        if (geometry && geometry->width >= 300 && geometry->height >= 300) found = children[i];
        std::free(geometry);
    }
    std::free(tree);
    return found;
}

// Whether nearly every pixel of the window (sampled on a grid) is painted.
bool painted(xcb_window_t window) {
    auto geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (!geometry) return false;
    const int width = geometry->width, height = geometry->height;
    std::free(geometry);
    auto image = xcb_get_image_reply(
        connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, static_cast<uint16_t>(width), static_cast<uint16_t>(height), ~0u),
        nullptr);
    if (!image) return false;
    const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
    int samples = 0, black = 0;
    for (int y = 5; y < height; y += 20) {
        for (int x = 5; x < width; x += 20) {
            ++samples;
            black += (data[y * width + x] & 0xFFFFFF) == 0;
        }
    }
    std::free(image);
    return samples && black * 20 < samples;
}

bool waitForFirstFrame(std::chrono::seconds bound) {
    auto deadline = Clock::now() + bound;
    while (Clock::now() < deadline) {
        // Map and other notifications are not needed here; drop them as they come.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) std::free(event);
        if (xcb_connection_has_error(connection)) return false;
        if (xcb_window_t window = shownWindow(); window && painted(window)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

using Wait = bool (*)(std::chrono::seconds);

struct Program {
    std::vector<std::string> arguments;
    std::string name;
    Wait ready;
};

// Runs the program once in a fresh home and records it; false with the reason in `problem`.
bool runOnce(const Program& program, std::string& problem) {
    // A fresh home each run: no autosaved frame, no running instance to hand over to.
    char folder[] = "/tmp/corvale-bench-frame-XXXXXX";
    if (!::mkdtemp(folder)) {
        problem = "no temporary folder";
        return false;
    }
    const std::string home = folder;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool ours = false;
        for (const char* key : {"DISPLAY=", "QT_QPA_PLATFORM=", "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR=", "HOME=",
                                "XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=", "CORVALE_PLATFORM="})
            ours = ours || !entry.rfind(key, 0);
        if (!ours) env.push_back(entry);
    }
    env.push_back("HOME=" + home);
    env.push_back("XDG_RUNTIME_DIR=" + home);
    env.push_back("DISPLAY=" + server.display());
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/corvale-no-bus");
    // Nothing it does may open a browser.
    env.push_back("CORVALE_PLATFORM=recording");
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments = program.arguments;
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);

    auto start = Clock::now();
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
        problem = "cannot start " + program.arguments.front();
        return false;
    }
    bool shown = program.ready(std::chrono::seconds(30));
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    if (!shown) {
        problem = "no window came";
        return false;
    }
    auto& record = runs[program.name];
    record.seconds.push_back(seconds);
    record.peakKiB.push_back(static_cast<double>(usage.ru_maxrss));
    const auto cpu = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    record.cpuSeconds.push_back(cpu(usage.ru_utime) + cpu(usage.ru_stime));
    return true;
}

// Each iteration runs every program once, one after the other, so a pair meets the same
// machine and server state however the load on the machine changes; the iteration's time is
// the first program's.
void runInTurn(benchmark::State& state, const std::vector<Program>& programs) {
    if (!connect()) {
        state.SkipWithError("Xvfb could not be started");
        return;
    }
    for (auto _ : state) {
        for (const auto& program : programs) {
            std::string problem;
            if (!runOnce(program, problem)) {
                state.SkipWithError(problem.c_str());
                return;
            }
        }
        state.SetIterationTime(runs[programs.front().name].seconds.back());
    }
}

// CORVALE_BENCH_LUMENO_BEFORE names another build's Lumeno executable (its bundle beside it):
// it runs in turn with this one, so a change is measured before and after on the same machine
// state.
const char* formerLumeno() {
    const char* path = std::getenv("CORVALE_BENCH_LUMENO_BEFORE");
    return path && *path ? path : nullptr;
}

void registerBenchmarks() {
    benchmark::RegisterBenchmark("BM_FirstWindow_NSWindowAndBareQt", [](benchmark::State& state) {
        runInTurn(state, {{{CORVALE_EMPTY_NSWINDOW}, "nswindow", waitForMap}, {{CORVALE_EMPTY_QTWINDOW}, "qt", waitForMap}});
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
    benchmark::RegisterBenchmark("BM_FirstFrame_LumenoAndBareQt", [](benchmark::State& state) {
        std::vector<Program> programs{{{LUMENO_EXECUTABLE}, "lumeno", waitForFirstFrame},
                                      {{CORVALE_EMPTY_QTWINDOW, "900", "800"}, "qt-900", waitForFirstFrame},
                                      {{CORVALE_QT_GUIDE_WINDOW, LUMENO_RESOURCES}, "qt-guide", waitForFirstFrame}};
        if (const char* former = formerLumeno()) programs.push_back({{former}, "lumeno-before", waitForFirstFrame});
        runInTurn(state, programs);
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
}

// "label: A 12.3 ms, B 10.0 ms, ratio 1.23 (goal <= G)", medians over the runs, and the same
// for processor time and peak memory.
void report(const char* what, const char* a, const char* b, const std::string& keyA, const std::string& keyB, double timeGoal,
            double memoryGoal) {
    auto& x = runs[keyA];
    auto& y = runs[keyB];
    if (x.seconds.empty() || y.seconds.empty()) return;
    const double xTime = median(x.seconds), yTime = median(y.seconds);
    const double xCpu = median(x.cpuSeconds), yCpu = median(y.cpuSeconds);
    const double xPeak = median(x.peakKiB), yPeak = median(y.peakKiB);
    std::printf("%s: %s %.1f ms, %s %.1f ms, ratio %.2f (goal <= %.2f)\n", what, a, xTime * 1000, b, yTime * 1000, xTime / yTime,
                timeGoal);
    std::printf("  processor time: %s %.1f ms, %s %.1f ms, ratio %.2f\n", a, xCpu * 1000, b, yCpu * 1000, xCpu / yCpu);
    std::printf("  peak memory: %s %.0f KiB, %s %.0f KiB, ratio %.2f (goal <= %.2f)\n", a, xPeak, b, yPeak, xPeak / yPeak,
                memoryGoal);
}

}  // namespace

int main(int argc, char** argv) {
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    report("first window mapped", "NSWindow", "bare Qt", "nswindow", "qt", 1.2, 1.3);
    report("first painted frame", "Lumeno", "bare Qt", "lumeno", "qt-900", 1.5, 1.5);
    // What a user would pick instead: the same guide written straight in Qt Widgets.
    report("first painted frame, same content", "Lumeno", "guide in Qt Widgets", "lumeno", "qt-guide", 1.2, 1.25);
    if (formerLumeno()) {
        report("first painted frame, former build", "Lumeno before", "bare Qt", "lumeno-before", "qt-900", 1.5, 1.5);
        report("first painted frame, former build, same content", "Lumeno before", "guide in Qt Widgets", "lumeno-before",
               "qt-guide", 1.2, 1.25);
        report("first painted frame, this build against the former", "Lumeno", "Lumeno before", "lumeno", "lumeno-before",
               1.2, 1.25);
    }
    if (connection) xcb_disconnect(connection);
    return 0;
}
