// Start-up of our windows against a bare Qt Widgets program, run in turn under one private
// Xvfb, with peak memory (maximum resident set):
// - exec to first window mapped: one empty NSWindow on the desktop integration against an
//   empty Qt window;
// - exec to the first painted frame: Lumeno's window against a bare Qt window of the same size.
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

void runProgram(benchmark::State& state, std::vector<std::string> arguments, const std::string& name, Wait ready) {
    if (!connect()) {
        state.SkipWithError("Xvfb could not be started");
        return;
    }
    for (auto _ : state) {
        // A fresh home each run: no autosaved frame, no running instance to hand over to.
        char folder[] = "/tmp/corvale-bench-frame-XXXXXX";
        if (!::mkdtemp(folder)) {
            state.SkipWithError("no temporary folder");
            return;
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
        std::vector<char*> argv;
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);

        auto start = Clock::now();
        pid_t pid = -1;
        if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
            state.SkipWithError("cannot start the program");
            return;
        }
        bool shown = ready(std::chrono::seconds(30));
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        ::kill(pid, SIGTERM);
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
        if (!shown) {
            state.SkipWithError("no window came");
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

void BM_FirstWindow_NSWindow(benchmark::State& state) { runProgram(state, {CORVALE_EMPTY_NSWINDOW}, "nswindow", waitForMap); }
void BM_FirstWindow_BareQt(benchmark::State& state) { runProgram(state, {CORVALE_EMPTY_QTWINDOW}, "qt", waitForMap); }
void BM_FirstFrame_Lumeno(benchmark::State& state) { runProgram(state, {LUMENO_EXECUTABLE}, "lumeno", waitForFirstFrame); }
void BM_FirstFrame_BareQt(benchmark::State& state) {
    runProgram(state, {CORVALE_EMPTY_QTWINDOW, "900", "800"}, "qt-900", waitForFirstFrame);
}

// Alternating, so both of a pair meet the same machine and server state.
BENCHMARK(BM_FirstWindow_BareQt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_FirstWindow_NSWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_FirstWindow_BareQt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_FirstWindow_NSWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// CORVALE_BENCH_LUMENO_BEFORE names another build's Lumeno executable (its bundle beside it):
// it runs in turn with this one, so a change is measured before and after on the same machine
// state.
const char* formerLumeno() {
    const char* path = std::getenv("CORVALE_BENCH_LUMENO_BEFORE");
    return path && *path ? path : nullptr;
}

void registerFirstFrames() {
    for (int round = 0; round < 2; ++round) {
        benchmark::RegisterBenchmark("BM_FirstFrame_BareQt", BM_FirstFrame_BareQt)
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
        benchmark::RegisterBenchmark("BM_FirstFrame_Lumeno", BM_FirstFrame_Lumeno)
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
        if (const char* former = formerLumeno())
            benchmark::RegisterBenchmark("BM_FirstFrame_LumenoBefore", [former](benchmark::State& state) {
                runProgram(state, {former}, "lumeno-before", waitForFirstFrame);
            })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
    }
}

// "label: A 12.3 ms, B 10.0 ms, ratio 1.23 (goal <= G)" and the same for peak memory.
void report(const char* what, const char* a, const char* b, const std::string& keyA, const std::string& keyB, double timeGoal,
            double memoryGoal) {
    auto& x = totals[keyA];
    auto& y = totals[keyB];
    if (!x.runs || !y.runs) return;
    double xTime = x.seconds / x.runs, yTime = y.seconds / y.runs;
    double xPeak = x.peakKiB / x.runs, yPeak = y.peakKiB / y.runs;
    std::printf("%s: %s %.1f ms, %s %.1f ms, ratio %.2f (goal <= %.2f)\n", what, a, xTime * 1000, b, yTime * 1000, xTime / yTime,
                timeGoal);
    std::printf("peak memory: %s %.0f KiB, %s %.0f KiB, ratio %.2f (goal <= %.2f)\n", a, xPeak, b, yPeak, xPeak / yPeak, memoryGoal);
}

}  // namespace

int main(int argc, char** argv) {
    registerFirstFrames();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    report("first window mapped", "NSWindow", "bare Qt", "nswindow", "qt", 1.2, 1.3);
    report("first painted frame", "Lumeno", "bare Qt", "lumeno", "qt-900", 1.5, 1.5);
    if (formerLumeno())
        report("first painted frame, former build", "Lumeno before", "bare Qt", "lumeno-before", "qt-900", 1.5, 1.5);
    if (connection) xcb_disconnect(connection);
    return 0;
}
