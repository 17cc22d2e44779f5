// Lumeno started as a person starts it, under a private X server: its window, its log, the
// settings button on Return, the autosaved frame, closing it, links handed to a second start,
// a second start that finds the first stopped or minimised, and ending with the Quick Actions
// window open.
#include <gtest/gtest.h>
#include <signal.h>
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
#include "tests/support/WatchedProcess.h"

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

// One running Lumeno, its standard output and standard error collected as they come.
class Lumeno : public corvale::test::WatchedProcess {
public:
    explicit Lumeno(std::vector<std::string> arguments = {}) : WatchedProcess(LUMENO_EXECUTABLE, std::move(arguments)) {}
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

    // Every shown window titled `title`.
    static std::vector<Window> shownWindows(const std::string& title) {
        std::vector<Window> titled;
        for (const auto& w : shownWindows()) {
            if (w.title == title) titled.push_back(w);
        }
        return titled;
    }

    static bool isViewable(xcb_window_t window) {
        auto attributes = xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
        bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return viewable;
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
    for (const std::string link : {"https://example.org/picture.png", "https://example.org/other.png"}) {
        // Bounded: a second start that did not find the first would run on.
        auto second = corvale::test::runProcess({"/usr/bin/timeout", "60", LUMENO_EXECUTABLE, link});
        EXPECT_EQ(second.status, 0) << second.err;
        EXPECT_TRUE(first.waitForOutput(">> [" + link + "]\n")) << first.output();
    }
    EXPECT_EQ(shownWindows().size(), 1u) << "the second start opens no window of its own";
    // The first hand-off's connection was closed cleanly, before the second came.
    EXPECT_EQ(first.output().find("QSocketNotifier"), std::string::npos) << first.output();
    closeWindow(window->id);
    EXPECT_TRUE(first.waitForExit());
}

// A first Lumeno that is stopped (SIGSTOP) cannot answer: a second start says so and opens a
// window of its own instead of hanging, and later starts reach that one.
TEST_F(LumenoWindowTest, AStartThatFindsTheFirstStoppedRunsOnItsOwn) {
    Lumeno first;
    auto firstWindow = waitForWindow("Lumeno");
    ASSERT_TRUE(firstWindow);
    // Stopped once its start-up is over: stopped while it writes its user defaults, it would
    // hold their lock, and the second could not save its own on the way out.
    ASSERT_TRUE(first.waitForOutput("auto check update disabled")) << first.output();
    ASSERT_TRUE(eventually([&] {
        std::ifstream locks("/proc/locks");
        std::string line;
        while (std::getline(locks, line)) {
            std::istringstream fields(line);
            std::string number, kind, mode, access, pid;
            fields >> number >> kind >> mode >> access >> pid;
            if (pid == std::to_string(first.pid())) return false;
        }
        return true;
    }));
    ASSERT_EQ(::kill(first.pid(), SIGSTOP), 0);
    Lumeno second({"https://example.org/one.png"});
    EXPECT_TRUE(second.waitForOutput("the running instance does not answer")) << second.output();
    EXPECT_TRUE(second.waitForOutput(">> [https://example.org/one.png]\n")) << second.output();
    ASSERT_TRUE(eventually([&] { return shownWindows("Lumeno").size() == 2; }));
    xcb_window_t secondWindow = 0;
    for (const auto& w : shownWindows("Lumeno")) {
        if (w.id != firstWindow->id) secondWindow = w.id;
    }
    auto third = corvale::test::runProcess({"/usr/bin/timeout", "60", LUMENO_EXECUTABLE, "https://example.org/two.png"});
    EXPECT_EQ(third.status, 0) << third.out << third.err;
    EXPECT_TRUE(second.waitForOutput(">> [https://example.org/two.png]\n")) << second.output();

    closeWindow(secondWindow);
    EXPECT_EQ(second.waitForExit(), 0) << second.output();
    ASSERT_EQ(::kill(first.pid(), SIGCONT), 0);
    closeWindow(firstWindow->id);
    EXPECT_EQ(first.waitForExit(), 0) << first.output();
}

// The settings button opens the Quick Actions window; closing the main window then ends
// Lumeno cleanly, the other window with it.
TEST_F(LumenoWindowTest, ClosingTheMainWindowWithTheQuickActionsWindowOpenEndsCleanly) {
    unsetenv("CORVALE_PLATFORM");  // the real settings page, not a record of its address
    Lumeno app;
    auto window = waitForWindow("Lumeno");
    ASSERT_TRUE(window) << app.output();
    const std::string x = std::to_string(window->x + 450), y = std::to_string(window->y + 400);
    auto pressed = corvale::test::runProcess({"/usr/bin/xdotool", "mousemove", x, y, "sleep", "0.2", "key", "Return"});
    ASSERT_EQ(pressed.status, 0) << pressed.err;
    ASSERT_TRUE(eventually([&] { return shownWindows().size() == 2; })) << "the Quick Actions window opens";
    closeWindow(window->id);
    auto status = app.waitForExit();
    ASSERT_TRUE(status) << "closing the last main window ends Lumeno";
    EXPECT_EQ(*status, 0) << app.output();
    EXPECT_NE(app.output().find("-- applicationWillTerminate\n"), std::string::npos) << app.output();
}

// Under a window manager (openbox), a second start while the window is minimised brings it
// back: mapped, viewable and active.
TEST_F(LumenoWindowTest, ASecondStartBringsBackTheMinimisedWindow) {
    corvale::test::WatchedProcess manager("/usr/bin/openbox", {"--sm-disable"});
    ASSERT_TRUE(manager.started()) << "openbox is needed";
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    auto property = [&](xcb_window_t window, const char* name) -> std::optional<xcb_window_t> {
        auto reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, atom(name), XCB_ATOM_WINDOW, 0, 1), nullptr);
        std::optional<xcb_window_t> value;
        if (reply && xcb_get_property_value_length(reply) == 4) value = *static_cast<xcb_window_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return value;
    };
    ASSERT_TRUE(eventually([&] { return property(root, "_NET_SUPPORTING_WM_CHECK").has_value(); })) << "openbox runs";

    Lumeno first;
    auto found = corvale::test::runProcess(
        {"/usr/bin/timeout", "30", "/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--name", "^Lumeno$"});
    ASSERT_EQ(found.status, 0) << first.output();
    const auto id = static_cast<xcb_window_t>(std::stoul(found.out));
    ASSERT_TRUE(eventually([&] { return isViewable(id); }));

    ASSERT_EQ(corvale::test::runProcess({"/usr/bin/xdotool", "windowminimize", std::to_string(id)}).status, 0);
    ASSERT_TRUE(eventually([&] { return !isViewable(id); })) << "the window manager minimised it";

    auto second = corvale::test::runProcess({"/usr/bin/timeout", "60", LUMENO_EXECUTABLE});
    EXPECT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_TRUE(eventually([&] { return isViewable(id); })) << "un-minimised by the second start";
    EXPECT_TRUE(eventually([&] { return property(root, "_NET_ACTIVE_WINDOW") == id; })) << "and active";

    closeWindow(id);
    EXPECT_EQ(first.waitForExit(), 0) << first.output();
}

}  // namespace
