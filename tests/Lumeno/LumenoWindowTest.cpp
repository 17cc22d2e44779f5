// Lumeno started as a person starts it, under a private X server: its window, its log, the
// settings button on Return, the autosaved frame, closing it, and links handed to a second start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/System/AppKit/Qt/XvfbServer.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempHome.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr auto bound = std::chrono::seconds(30);

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One running Lumeno, its standard output collected as it comes.
class Lumeno {
public:
    explicit Lumeno(std::vector<std::string> arguments = {}) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        std::vector<std::string> args{LUMENO_EXECUTABLE};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, LUMENO_EXECUTABLE, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~Lumeno() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    Lumeno(const Lumeno&) = delete;
    Lumeno& operator=(const Lumeno&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Reads output until it holds `text`; false when it does not within the bound.
    bool waitForOutput(const std::string& text) {
        auto deadline = Clock::now() + bound;
        while (output_.find(text) == std::string::npos) {
            if (Clock::now() > deadline || !readSome(deadline)) return output_.find(text) != std::string::npos;
        }
        return true;
    }
    // Waits for the process to end; its exit status, or nullopt when it still runs.
    std::optional<int> waitForExit() {
        auto deadline = Clock::now() + bound;
        while (Clock::now() < deadline) {
            readSome(Clock::now() + std::chrono::milliseconds(50));
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                while (readSome(Clock::now() + std::chrono::milliseconds(50))) {
                }
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            }
        }
        return std::nullopt;
    }
    const std::string& output() const { return output_; }

private:
    bool readSome(Clock::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd fd{out_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) return false;
        char buffer[4096];
        auto n = ::read(out_, buffer, sizeof buffer);
        if (n <= 0) return false;
        output_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    bool exited_ = false;
    std::string output_;
};

struct Window {
    xcb_window_t id = 0;
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;
    // From WM_NORMAL_HINTS: the sizes the window manager may give it.
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
};

class LumenoWindowTest : public corvale::test::TempHome {
protected:
    static void SetUpTestSuite() {
        static corvale::test::XvfbServer server;
        if (server.display().empty()) server.start();
        ASSERT_FALSE(server.display().empty()) << "Xvfb could not be started";
        display_ = server.display();
        connection_ = xcb_connect(display_.c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(connection_));
        // This connection holds the server for the whole suite; it ends with the last client.
        server.clientConnected();
    }

    void SetUp() override {
        TempHome::SetUp();
        corvale::test::useOnlyDisplay(display_);
        setenv("CORVALE_PLATFORM", "recording", 1);
        setenv("CORVALE_WORKSPACE_LOG", (home() / "workspace.log").c_str(), 1);
    }

    static xcb_atom_t atom(const char* name) {
        auto reply = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    static std::vector<Window> shownWindows() {
        std::vector<Window> windows;
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        auto tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root), nullptr);
        if (!tree) return windows;
        xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            auto attributes = xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
            bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (!viewable) continue;
            Window w;
            w.id = children[i];
            auto name = xcb_get_property_reply(
                connection_, xcb_get_property(connection_, 0, w.id, atom("_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
            if (name) w.title.assign(static_cast<const char*>(xcb_get_property_value(name)), static_cast<std::size_t>(xcb_get_property_value_length(name)));
            std::free(name);
            auto geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, w.id), nullptr);
            if (geometry) {
                w.x = geometry->x;
                w.y = geometry->y;
                w.width = geometry->width;
                w.height = geometry->height;
            }
            std::free(geometry);
            auto hints = xcb_get_property_reply(
                connection_, xcb_get_property(connection_, 0, w.id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18), nullptr);
            if (hints && xcb_get_property_value_length(hints) >= 18 * 4) {
                // flags, x, y, width, height, min width, min height, max width, max height, ...
                const auto* v = static_cast<const int32_t*>(xcb_get_property_value(hints));
                w.minWidth = v[5];
                w.minHeight = v[6];
                w.maxWidth = v[7];
                w.maxHeight = v[8];
            }
            std::free(hints);
            windows.push_back(w);
        }
        std::free(tree);
        return windows;
    }

    // The shown window titled `title`, waited for within the bound.
    static std::optional<Window> waitForWindow(const std::string& title) {
        auto deadline = Clock::now() + bound;
        while (Clock::now() < deadline) {
            for (const auto& w : shownWindows()) {
                if (w.title == title) return w;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }

    // What the window manager's close button sends.
    static void closeWindow(xcb_window_t window) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
    }

    static void moveWindow(xcb_window_t window, int x, int y) {
        const uint32_t values[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
        xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        xcb_flush(connection_);
    }

    // Waits for `done` within the bound.
    template <class F>
    static bool eventually(F done) {
        auto deadline = Clock::now() + bound;
        while (!done()) {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    static fs::path logFile() { return fs::path(std::getenv("XDG_DATA_HOME")) / "Containers" / LUMENO_BUNDLE_ID / "Data/logs/app.log"; }

    static inline std::string display_;
    static inline xcb_connection_t* connection_ = nullptr;
};

TEST_F(LumenoWindowTest, OpensItsGuideLogsTheUpdaterAndReturnPressesTheSettingsButton) {
    Lumeno app;
    ASSERT_TRUE(app.started());
    auto window = waitForWindow("Lumeno");
    ASSERT_TRUE(window) << app.output();
    // The guide is 900 by 800; the window's menu bar sits above it, inside the window.
    EXPECT_EQ(window->width, 900);
    EXPECT_GE(window->height, 800);
    EXPECT_LT(window->height, 840);
    EXPECT_EQ(window->minWidth, 900);
    EXPECT_EQ(window->maxWidth, 900);
    EXPECT_EQ(window->minHeight, window->height) << "the window cannot be resized";
    EXPECT_EQ(window->maxHeight, window->height);

    EXPECT_TRUE(app.waitForOutput("sparkle init")) << app.output();
    EXPECT_TRUE(eventually([&] { return readFile(logFile()).find("sparkle init") != std::string::npos; }))
        << "the log file " << logFile();

    // Return goes to the window under the pointer: the settings button is the default one.
    const std::string x = std::to_string(window->x + 450), y = std::to_string(window->y + 400);
    auto pressed = corvale::test::runProcess({"/usr/bin/xdotool", "mousemove", x, y, "sleep", "0.2", "key", "Return"});
    ASSERT_EQ(pressed.status, 0) << pressed.err;
    EXPECT_TRUE(eventually([&] { return readFile(home() / "workspace.log").find("Extensions.prefPane") != std::string::npos; }))
        << "workspace log: " << readFile(home() / "workspace.log");

    closeWindow(window->id);
    auto status = app.waitForExit();
    ASSERT_TRUE(status) << "closing the last window ends Lumeno";
    EXPECT_EQ(*status, 0);
    EXPECT_NE(app.output().find("-- applicationWillTerminate\n"), std::string::npos) << app.output();
}

TEST_F(LumenoWindowTest, ASecondLaunchOpensTheWindowWhereTheFirstLeftIt) {
    {
        Lumeno first;
        auto window = waitForWindow("Lumeno");
        ASSERT_TRUE(window);
        moveWindow(window->id, 37, 61);
        ASSERT_TRUE(eventually([&] {
            auto now = waitForWindow("Lumeno");
            return now && now->x == 37 && now->y == 61;
        }));
        // Qt hears of the move through the server; give it its turn before closing.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        closeWindow(window->id);
        ASSERT_TRUE(first.waitForExit());
    }
    Lumeno second;
    auto window = waitForWindow("Lumeno");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->x, 37);
    EXPECT_EQ(window->y, 61);
    EXPECT_EQ(window->width, 900);
    closeWindow(window->id);
    EXPECT_TRUE(second.waitForExit());
}

TEST_F(LumenoWindowTest, ALinkHandedToASecondStartIsPrintedByTheFirst) {
    Lumeno first;
    auto window = waitForWindow("Lumeno");
    ASSERT_TRUE(window);
    // Bounded: a second start that did not find the first would run on.
    auto second = corvale::test::runProcess({"/usr/bin/timeout", "60", LUMENO_EXECUTABLE, "https://example.org/picture.png"});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(first.waitForOutput(">> [https://example.org/picture.png]\n")) << first.output();
    EXPECT_EQ(shownWindows().size(), 1u) << "the second start opens no window of its own";
    closeWindow(window->id);
    EXPECT_TRUE(first.waitForExit());
}

}  // namespace
