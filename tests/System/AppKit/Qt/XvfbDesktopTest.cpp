/*
 * Runs desktop tests against a private Xvfb server that the suite starts once. They check window
 * frames, key presses in a text field, the clipboard, autosaved frames and alert sheets on a real
 * X display. Frames are compared as NSRect against what xwininfo or Qt reports, converted with
 * detail::toQtRect and fromQtRect. The autosave test re-runs this same executable with
 * CORVALE_XVFB_AUTOSAVE set. A namespace-scope initializer sees the variable before main, plays
 * the child's part and ends the process, so a child never reaches the test runner.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

#include "System/AppKit/NSTextField.h"
#include "System/AppKit/NSWindow.h"
#include "System/AppKit/Qt/QtGeometry.h"
#include "System/AppKit/Qt/QtResponder.h"
#include "System/AppKit/Qt/QtWindowPeer.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/AppKit/NSPasteboard.h"
#include "tests/System/AppKit/Qt/ClipboardSupport.h"
#include "tests/System/AppKit/Qt/DesktopFixture.h"
#include "tests/System/AppKit/Qt/EditMenuSupport.h"
#include "tests/System/AppKit/Qt/XvfbServer.h"
#include "tests/support/RunProcess.h"

using namespace sys;

namespace {

constexpr auto style = NSWindowStyleMask::titled | NSWindowStyleMask::closable | NSWindowStyleMask::miniaturizable |
                       NSWindowStyleMask::resizable;

// Prints a rect as "x y width height" with default stream formatting. Parent and child build the
// same text this way, so their outputs can be compared as strings.
std::string describe(const NSRect& r) {
    std::ostringstream out;
    out << r.origin.x << " " << r.origin.y << " " << r.size.width << " " << r.size.height;
    return out.str();
}

// One process of the autosave pair (see AutosavedFrameComesBackInTheNextProcess): opens the
// window centred with its autosave name; "write:X,Y" then moves it there as the person would
// and quits, "read" reports where it opened.
int runAutosaveChildIfAsked() {
    // Unset in the test run itself, so this returns 0 and the normal tests go on.
    const char* job = std::getenv("CORVALE_XVFB_AUTOSAVE");
    if (!job) return 0;
    std::string mode = job;
    // The child installs the desktop integration itself, since it runs before any fixture does.
    PlatformIntegration::install(std::make_shared<DesktopIntegration>());
    auto window = NSWindow::make(NSRect{{0, 0}, {640, 480}}, style);
    window->setTitle("Autosave Window");
    // The window is centred before the autosave name is set. On the read run, a saved frame
    // replacing the centred one is what the parent expects to see printed.
    window->center();
    window->setFrameAutosaveName("Xvfb Window");
    window->makeKeyAndOrderFront();
    auto* widget = QtWindowPeer::widgetOf(*window);
    // Exit codes 3 and 4 tell the parent which wait ran out.
    if (!QTest::qWaitForWindowExposed(widget, 10000)) std::_Exit(3);
    if (mode.rfind("write:", 0) == 0) {
        int x = 0, y = 0;
        // A job string that does not match leaves x and y at 0.
        std::sscanf(mode.c_str(), "write:%d,%d", &x, &y);
        // Setting the widget's geometry stands in for the person moving the window. The wait below
        // lasts until the NSWindow frame shows the move.
        widget->setGeometry(QRect(x, y, 700, 500));
        auto expected = detail::fromQtRect(QRect(x, y, 700, 500));
        if (!QTest::qWaitFor([&] { return window->frame() == expected; }, 10000)) std::_Exit(4);
        // Execution continues past terminate to the report below, because the parent compares the
        // write run's output with the read run's.
        NSApplication::shared().terminate();
    }
    // Reports both the NSWindow frame and the raw Qt geometry. std::_Exit skips static destructors
    // and atexit handlers.
    std::printf("frame %s\nqt %d %d %d %d\n", describe(window->frame()).c_str(), widget->geometry().x(),
                widget->geometry().y(), widget->geometry().width(), widget->geometry().height());
    std::fflush(stdout);
    std::_Exit(0);
}
// Initialized during static initialization, so the child's whole job is done before main.
const int autosaveChild = runAutosaveChildIfAsked();

class XvfbDesktopTest : public corvale::test::DesktopFixture {
protected:
    static void SetUpTestSuite() {
        startDesktopOnPrivateXServer();
    }

    // The geometry xwininfo reports for the top-level window with this title.
    static std::optional<QRect> xGeometry(const std::string& title) {
        // xwininfo -root -tree lists each window with its title in quotes and a geometry such as
        // "800x600+0+0  +240+212". The regex takes width and height from the first part and the
        // absolute position from the second, allowing negative offsets.
        auto run = corvale::test::runProcess({"/usr/bin/xwininfo", "-root", "-tree"});
        std::istringstream lines(run.out);
        std::string line;
        std::regex geometry(R"((\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))");
        while (std::getline(lines, line)) {
            if (line.find("\"" + title + "\"") == std::string::npos) continue;
            std::smatch m;
            if (std::regex_search(line, m, geometry)) {
                // QRect takes x, y, width, height, hence capture groups 3, 4, 1, 2.
                return QRect(std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[1]), std::stoi(m[2]));
            }
        }
        return std::nullopt;
    }
};

TEST_F(XvfbDesktopTest, AWindowAppearsOnTheXServerWhereItsFrameSays) {
    auto window = NSWindow::make(NSRect{{0, 0}, {800, 600}}, style);
    window->setTitle("Corvale Xvfb Window");
    window->center();
    window->makeKeyAndOrderFront();
    auto* widget = QtWindowPeer::widgetOf(*window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget, 10000));
    std::optional<QRect> seen;
    // Polls until xwininfo lists the title, keeping the geometry it found.
    ASSERT_TRUE(waitFor([&] { return (seen = xGeometry("Corvale Xvfb Window")).has_value(); }));
    EXPECT_EQ(*seen, detail::toQtRect(window->frame()));
    EXPECT_NE(window->peer()->platformWindowId(), 0u);
    // Centred on the 1280 by 1024 screen.
    EXPECT_EQ(window->frame(), (NSRect{{240, 212}, {800, 600}}));
}

TEST_F(XvfbDesktopTest, AutosavedFrameComesBackInTheNextProcess) {
    ASSERT_EQ(autosaveChild, 0);
    auto run = [](const std::string& job) {
        // The child is this test binary re-run through /proc/self/exe and inherits the variable.
        // The variable is removed right after, so later tests run without it.
        setenv("CORVALE_XVFB_AUTOSAVE", job.c_str(), 1);
        auto result = corvale::test::runProcess({"/proc/self/exe"});
        unsetenv("CORVALE_XVFB_AUTOSAVE");
        return result;
    };
    // The first run moves the window and saves its frame. The second opens with the autosave name
    // and must print exactly the same frame and Qt geometry.
    auto first = run("write:100,150");
    ASSERT_EQ(first.status, 0) << first.err;
    auto second = run("read");
    ASSERT_EQ(second.status, 0) << second.err;
    // Moved to 100, 150 (top-left, in X) at 700 by 500: that is where the next start opens.
    std::string expectedFrame = "frame " + describe(detail::fromQtRect(QRect(100, 150, 700, 500)));
    EXPECT_EQ(first.out, expectedFrame + "\nqt 100 150 700 500\n");
    EXPECT_EQ(second.out, first.out);
}

TEST_F(XvfbDesktopTest, KeyPressesInATextFieldGoThroughTheEditActions) {
    corvale::test::EditWindow shown;
    auto& field = shown.field;
    auto& delegate = shown.delegate;
    auto* widget = QtWindowPeer::widgetOf(*shown.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(widget, 10000));
    auto* line = widget->findChild<QLineEdit*>();
    ASSERT_TRUE(waitFor([&] { return line->hasFocus(); }));
    // Types, selects all, copies, moves to the end and pastes, giving the word twice; Ctrl+Z then
    // undoes only the paste. Neither the End key nor the undo shows in the delegate's list.
    QTest::keyClicks(line, "corvale");
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_End);
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->stringValue(), "corvalecorvale");
    QTest::keyClick(line, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->stringValue(), "corvale");
    EXPECT_EQ(delegate->handled, (std::vector<std::string>{"editSelectAll", "editTextCopy", "editTextPaste"}));
}

TEST_F(XvfbDesktopTest, EditMenuPasteTakesWhatAnotherApplicationCopied) {
    using corvale::test::Xclip;
    // An xclip process owns the clipboard. The wait makes sure the X selection holds the text
    // before the window opens.
    pid_t other = Xclip::hold(writeFile("copied.txt", "copied elsewhere"));
    ASSERT_TRUE(waitFor([] { return Xclip::read("UTF8_STRING") == std::string("copied elsewhere"); }));
    corvale::test::EditWindow shown;
    auto* widget = QtWindowPeer::widgetOf(*shown.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(widget, 10000));
    auto* line = widget->findChild<QLineEdit*>();
    ASSERT_TRUE(waitFor([&] { return line->hasFocus(); }));
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(shown.field->stringValue(), "copied elsewhere");
    EXPECT_EQ(shown.delegate->handled, (std::vector<std::string>{"editTextPaste"}));
    // The general pasteboard reads the desktop's clipboard too.
    EXPECT_EQ(NSPasteboard::general().stringForType(NSPasteboardType::string), "copied elsewhere");
    // The other process is released, so it no longer owns the selection after the test.
    Xclip::release(other);
}

TEST_F(XvfbDesktopTest, ScreenshotOfAWindowWithItsMenuBarAndAnAlert) {
    // The main menu is set before the window is shown, so the screenshot includes the menu bar.
    NSApplication::shared().setMainMenu(corvale::test::EditMenuDelegate::makeMainMenu());
    auto window = NSWindow::make(NSRect{{0, 0}, {640, 400}}, style);
    window->setTitle("Lumeno");
    auto field = std::make_shared<NSTextField>(NSRect{{20, 340}, {300, 28}});
    field->setStringValue("A text field under the menu bar");
    window->contentView()->addSubview(field);
    window->center();
    window->makeKeyAndOrderFront();
    auto* widget = QtWindowPeer::widgetOf(*window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget, 10000));

    // A shot from an earlier run is removed first, so the size check only passes on a file this
    // run saved.
    auto shot = std::filesystem::path(CORVALE_BUILD_DIR) / "screenshots" / "desktop-window-alert.png";
    std::filesystem::create_directories(shot.parent_path());
    std::filesystem::remove(shot);
    bool saved = false;
    // Runs on the main queue while runAlert blocks. Until a QMessageBox is the active modal widget
    // and exposed, it reschedules itself every 20 ms. It then grabs the whole screen (window id 0)
    // and clicks Cancel, which ends the alert.
    std::function<void()> grabThenCancel = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !QTest::qWaitForWindowExposed(box, 0)) return DispatchQueue::main().asyncAfter(std::chrono::milliseconds(20), grabThenCancel);
        QApplication::processEvents();
        saved = QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(shot.string()));
        for (auto* button : box->findChildren<QPushButton*>()) {
            if (button->text() == "Cancel") button->click();
        }
    };
    DispatchQueue::main().async(grabThenCancel);
    QtResponder responder;
    AlertRequest request;
    request.messageText = "Delete the file?";
    request.informativeText = "It goes to the trash.";
    request.buttons = {"Delete", "Cancel"};
    request.windowNumber = window->windowNumber();
    request.presentation = AlertRequest::Presentation::sheet;
    // Cancel is the second button, so the response is 1001, following AppKit's numbering where the
    // first button returns 1000.
    EXPECT_EQ(responder.runAlert(request).response, 1001);
    EXPECT_TRUE(saved);
    EXPECT_GT(std::filesystem::file_size(shot), 4000u);
}

}  // namespace
