// Lumeno as a person sees it, in English and German, on a light and a dark desktop: the built
// program on a private X server, its main window and the quick-action window its settings
// button opens, each grabbed and compared with a stored picture; and the whole window turning
// dark when the desktop does, while it runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <chrono>
#include <cstring>
#include <optional>
#include <sstream>
#include <thread>

#include "tests/Lumeno/Qt/ScreenshotComparison.h"
#include "tests/System/Services/DBus/DBusTestSupport.h"
#include "tests/System/AppKit/Qt/XvfbServer.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempHome.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto bound = std::chrono::seconds(30);

struct Geometry {
    unsigned long id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    QPoint centre() const { return {x + width / 2, y + height / 2}; }
};

class LumenoScreenshotTest : public corvale::test::TempHome {
protected:
    static void SetUpTestSuite() {
        static corvale::test::XvfbServer server;
        if (server.display().empty()) server.start();
        ASSERT_FALSE(server.display().empty()) << "Xvfb could not be started";
        corvale::test::useOnlyDisplay(server.display());
        // This process grabs the program's windows from the same server.
        static int argc = 1;
        static char name[] = "screenshots";
        static char* argv[] = {name, nullptr};
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        static QGuiApplication application(argc, argv);
        unsetenv("QT_QPA_PLATFORM");
        server.clientConnected();
    }

    // The shown window titled exactly `title`, waited for within the bound.
    static std::optional<Geometry> window(const std::string& title) {
        const auto deadline = Clock::now() + bound;
        while (Clock::now() < deadline) {
            auto found = corvale::test::runProcess({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
            std::istringstream ids(found.out);
            unsigned long id = 0;
            if (ids >> id) {
                auto shape = corvale::test::runProcess({"/usr/bin/xdotool", "getwindowgeometry", "--shell", std::to_string(id)});
                Geometry geometry{id};
                std::istringstream lines(shape.out);
                for (std::string line; std::getline(lines, line);) {
                    const auto value = [&](const char* key) { return std::stoi(line.substr(std::strlen(key))); };
                    if (line.rfind("X=", 0) == 0) geometry.x = value("X=");
                    if (line.rfind("Y=", 0) == 0) geometry.y = value("Y=");
                    if (line.rfind("WIDTH=", 0) == 0) geometry.width = value("WIDTH=");
                    if (line.rfind("HEIGHT=", 0) == 0) geometry.height = value("HEIGHT=");
                }
                return geometry;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return std::nullopt;
    }

    // The window's picture once it has settled: two grabs a moment apart agree.
    static QImage settledGrab(unsigned long id) {
        QImage last;
        const auto deadline = Clock::now() + bound;
        while (Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            QImage now = QGuiApplication::primaryScreen()->grabWindow(id).toImage();
            if (!now.isNull() && now == last) return now;
            last = now;
        }
        return last;
    }
};

TEST_F(LumenoScreenshotTest, TheWindowsReadInTheUsersLanguageAndFollowTheDesktopsScheme) {
    struct Case {
        const char* name;
        const char* language;
        std::optional<std::string> gtkTheme;
        const char* pageTitle;
    };
    const Case cases[] = {
        {"en-light", "en", std::nullopt, "Quick Actions"},
        {"de-light", "de", std::nullopt, "Schnellaktionen"},
        {"en-dark", "en", "Adwaita:dark", "Quick Actions"},
        {"de-dark", "de", "Adwaita:dark", "Schnellaktionen"},
    };
    // Two file managers on this pretend machine and none of the real one's, so the
    // quick-action window shows the same switches everywhere.
    writeFile("system-data/Thunar/x", "");
    writeFile("system-data/caja/x", "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        corvale::test::ScopedEnvironment environment;
        environment.set("LANGUAGE", c.language);
        environment.set("LANG", "C.UTF-8");
        environment.set("GTK_THEME", c.gtkTheme);
        environment.set("XDG_DATA_DIRS", (home() / "system-data").string());
        environment.set("PATH", (home() / "bin").string());
        // The settings button opens the real quick-action window, not a record of its address.
        environment.set("CORVALE_PLATFORM", std::nullopt);

        pid_t pid = -1;
        char* argv[] = {const_cast<char*>(LUMENO_EXECUTABLE), nullptr};
        ASSERT_EQ(::posix_spawn(&pid, LUMENO_EXECUTABLE, nullptr, nullptr, argv, environ), 0);
        auto main = window("Lumeno");
        ASSERT_TRUE(main);
        auto verdict = corvale::test::compareWithStored(settledGrab(main->id), std::string("lumeno-") + c.name);
        EXPECT_TRUE(verdict.matches) << verdict.why;

        // Return presses the settings button; the quick-action window opens over Lumeno's.
        auto pressed = corvale::test::runProcess({"/usr/bin/xdotool", "mousemove", std::to_string(main->x + 450),
                                                  std::to_string(main->y + 400), "sleep", "0.2", "key", "Return"});
        ASSERT_EQ(pressed.status, 0) << pressed.err;
        auto page = window(c.pageTitle);
        ASSERT_TRUE(page);
        EXPECT_LE((page->centre() - main->centre()).manhattanLength(), 8);
        verdict = corvale::test::compareWithStored(settledGrab(page->id), std::string("quick-actions-") + c.name);
        EXPECT_TRUE(verdict.matches) << verdict.why;

        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
}

// The mean lightness (0 black, 1 white) of a band of the picture.
double lightness(const QImage& image, QRect band) {
    double sum = 0;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x) sum += image.pixelColor(x, y).lightnessF();
    return sum / (band.width() * band.height());
}

// The desktop's portal says dark while Lumeno runs: its menu bar and its guide both follow.
TEST_F(LumenoScreenshotTest, TheWholeWindowFollowsTheDesktopWhenItTurnsDark) {
    corvale::test::PrivateSessionBus bus((home() / "no-services").string());
    ASSERT_FALSE(bus.address().empty());
    corvale::test::ChildProcess portal({CORVALE_DBUS_RECORDER, "portal:2"}, {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    ASSERT_EQ(portal.readLine(), "ready");
    corvale::test::ChildProcess lumeno({LUMENO_EXECUTABLE}, {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}}, true);
    auto main = window("Lumeno");
    ASSERT_TRUE(main);
    const QRect menuBar(0, 0, 400, 16), guide(0, 30, 900, 60);
    QImage seen = settledGrab(main->id);
    EXPECT_GT(lightness(seen, menuBar), 0.7);
    EXPECT_GT(lightness(seen, guide), 0.7);

    portal.writeLine("scheme 1");
    const auto deadline = Clock::now() + bound;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        seen = QGuiApplication::primaryScreen()->grabWindow(main->id).toImage();
    } while (Clock::now() < deadline && (lightness(seen, menuBar) > 0.3 || lightness(seen, guide) > 0.3));
    EXPECT_LT(lightness(seen, menuBar), 0.3) << "the menu bar";
    EXPECT_LT(lightness(seen, guide), 0.3) << "the guide";
}

}  // namespace
