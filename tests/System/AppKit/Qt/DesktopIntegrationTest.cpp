/*
 * Tests of the Qt desktop integration, each run in DesktopFixture with a fresh home, a fresh
 * NSApplication and scripted dialogs unless a test builds its own QtResponder. They cover the main
 * dispatch queue driven by Qt's event loop (modal loops included), windows shown as main-window
 * widgets with their menu bar, closes and moves by the window manager reaching the window, the
 * edit menu, real alerts and file dialogs, key translation, screens and fonts, and the
 * single-instance hand-over. The test binary doubles as the later start for that hand-over: a
 * static initializer runs it as the second application and exits before any test runs.
 */
#include "System/AppKit/Qt/DesktopIntegration.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QEventLoop>
#include <QTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <cstdlib>
#include <filesystem>
#include <future>

#include "System/AppKit/NSAlert.h"
#include "System/AppKit/NSApplicationMain.h"
#include "System/AppKit/NSFont.h"
#include "System/AppKit/NSScreen.h"
#include "System/AppKit/NSTextField.h"
#include "System/AppKit/NSWindow.h"
#include "System/AppKit/Qt/QtGeometry.h"
#include "System/AppKit/Qt/QtKeyEvents.h"
#include "System/AppKit/Qt/QtResponder.h"
#include "System/AppKit/Qt/QtWindowPeer.h"
#include "System/AppKit/Qt/QtWindowing.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/ProcessInfo.h"
#include "System/Foundation/UserDefaults.h"
#include "tests/System/AppKit/Qt/DesktopFixture.h"
#include "tests/System/AppKit/Qt/EditMenuSupport.h"
#include "tests/System/AppKit/Qt/ModalDialogs.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestBundle.h"

using namespace sys;

namespace {

// The usual titled window style; the tests disable the zoom button or add fullSizeContentView on
// top of it.
constexpr auto titledResizable = NSWindowStyleMask::titled | NSWindowStyleMask::closable |
                                 NSWindowStyleMask::miniaturizable | NSWindowStyleMask::resizable;

// Started again as a later start of the application (see SecondStartHandsItsArgumentsOver):
// it must hand its arguments over and end without opening anything.
int runAsSecondStartIfAsked() {
    // Set only by SecondStartHandsItsArgumentsToTheRunningInstance for its child process; in a
    // normal run the variable is absent and the tests run.
    const char* bundle = std::getenv("CORVALE_SECOND_START_BUNDLE");
    if (!bundle) return 0;
    // Overwrites any platform choice, unlike the fixture, so the second start never opens on a
    // real display even when DISPLAY is set.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Bundle::overrideMainBundleForTesting(URL::fileURLWithPath(bundle, true));
    PlatformIntegration::install(std::make_shared<DesktopIntegration>());
    // The first entry stands as the program name; the path with a space and the link are what must
    // reach the running instance, where the space comes back as %20.
    std::vector<std::string> arguments{"second", "/tmp/picked image.png", "https://example.org/a?b=1"};
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The argc excludes the trailing null that argv carries.
    int status = NSApplicationMain(static_cast<int>(arguments.size()), argv.data());
    // The running test compares this exact line against the child's output, so the format must
    // stay as it is.
    std::printf("second start ended with %d\n", status);
    std::fflush(stdout);
    // Ends at once with NSApplicationMain's status, running no static destructors and never
    // reaching the test runner.
    std::_Exit(status);
}
// A namespace-scope initializer runs before main, which is what lets the helper mode take over the
// process; its value 0 in a normal run is asserted by the hand-over test.
const int secondStart = runAsSecondStartIfAsked();

class DesktopIntegrationTest : public corvale::test::DesktopFixture {};

// Blocks queued on the main queue run in order inside run(), including one posted from a worker
// thread; the 30 ms timer comes last and its terminate makes run() return.
TEST_F(DesktopIntegrationTest, QtsLoopDrainsTheMainQueueAndEndsWithTerminate) {
    std::vector<std::string> order;
    // Captures by reference are valid because run() does not return until terminate, after every
    // block has run.
    DispatchQueue::main().async([&] { order.push_back("block"); });
    DispatchQueue::main().asyncAfter(std::chrono::milliseconds(30), [&] {
        order.push_back("timer");
        NSApplication::shared().terminate();
    });
    DispatchQueue::global().async([&] { DispatchQueue::main().async([&] { order.push_back("from a worker"); }); });
    NSApplication::shared().run();  // returns after terminate
    EXPECT_TRUE(NSApplication::shared().isTerminated());
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order.front(), "block");
    EXPECT_EQ(order.back(), "timer");
}

TEST_F(DesktopIntegrationTest, AModalLoopRunsWhatWasQueuedBehindTheBlockThatOpenedIt) {
    // The first block opens a modal loop; the second, queued before it ran, must run inside
    // that loop and end it, not wait for it to end by itself.
    bool ranInside = false;
    QEventLoop modal;
    // Ends the loop with 1 after five seconds so a failing test cannot hang; a 0 from exec proves
    // the second block ended it.
    QTimer::singleShot(5000, &modal, [&] { modal.exit(1); });
    int ended = -1;
    // exec blocks inside this block, so the next block can only run if the nested loop itself
    // drains the main queue.
    DispatchQueue::main().async([&] { ended = modal.exec(); });
    DispatchQueue::main().async([&] {
        ranInside = modal.isRunning();
        modal.exit(0);
    });
    // Queued after the modal pair, it runs only once the first block has returned.
    DispatchQueue::main().async([] { NSApplication::shared().terminate(); });
    NSApplication::shared().run();
    EXPECT_TRUE(ranInside);
    EXPECT_EQ(ended, 0) << "the modal loop ended by its time bound";
}

TEST_F(DesktopIntegrationTest, WindowIsAMainWindowWidgetWithTheMenuBar) {
    auto delegate = std::make_shared<corvale::test::EditMenuDelegate>();
    NSApplication::shared().setDelegate(delegate);
    NSApplication::shared().setMainMenu(corvale::test::EditMenuDelegate::makeMainMenu());
    auto window = NSWindow::make(NSRect{{0, 0}, {800, 600}}, titledResizable | NSWindowStyleMask::fullSizeContentView);
    window->setTitle("Lumeno");
    // Disabling zoom removes the maximize hint checked below while the minimize hint stays.
    window->standardWindowButton(NSWindowButton::zoomButton)->setEnabled(false);
    window->center();
    window->makeKeyAndOrderFront();

    auto* widget = QtWindowPeer::widgetOf(*window);
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(waitFor([&] { return widget->isVisible(); }));
    EXPECT_EQ(widget->windowTitle(), "Lumeno");
    EXPECT_FALSE(widget->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(widget->windowFlags() & Qt::WindowMinimizeButtonHint);

    // The menu bar sits above the content, inside the window's frame.
    auto menus = widget->menuBar()->actions();
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0]->text(), "Edit");
    QStringList shortcuts;
    for (auto* action : menus[0]->menu()->actions()) shortcuts << action->shortcut().toString(QKeySequence::PortableText);
    // The Command-key shortcuts of the edit menu are reported with Ctrl, in the menu's own order.
    EXPECT_EQ(shortcuts, (QStringList{"Ctrl+A", "Ctrl+X", "Ctrl+C", "Ctrl+V", "Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+Backspace"}));
    CGFloat menuHeight = widget->menuBar()->sizeHint().height();
    EXPECT_GT(menuHeight, 0);
    // The frame grows by the menu bar while the content keeps its size: a 30-high menu bar gives a
    // frame of 800 by 630 around 800 by 600 of content.
    EXPECT_EQ(window->frame().size, (NSSize{800, 600 + menuHeight}));
    EXPECT_EQ(window->contentView()->frame().size, (NSSize{800, 600}));
    EXPECT_EQ(widget->geometry(), detail::toQtRect(window->frame()));
    EXPECT_TRUE(window->isKeyWindow());
}

TEST_F(DesktopIntegrationTest, MovesByThePersonReachTheWindowAndItsAutosave) {
    auto window = NSWindow::make(NSRect{{0, 0}, {400, 300}}, titledResizable);
    window->setFrameAutosaveName("Moved");
    window->makeKeyAndOrderFront();
    auto* widget = QtWindowPeer::widgetOf(*window);
    ASSERT_TRUE(waitFor([&] { return widget->isVisible(); }));
    // Moving the widget directly stands in for a move by the person; the window learns of it
    // through Qt's events, hence the wait below.
    widget->setGeometry(QRect(40, 50, 500, 350));
    ASSERT_TRUE(waitFor([&] { return window->frame().size == NSSize{500, 350}; }));
    EXPECT_EQ(window->frame(), detail::fromQtRect(QRect(40, 50, 500, 350)));
    auto stored = UserDefaults::standard().stringForKey(NSWindow::frameDefaultsKey("Moved"));
    ASSERT_TRUE(stored);
    // Only the leading x value is checked: the text before the first " 0 " must start with "40 ".
    EXPECT_EQ(stored->substr(0, stored->find(" 0 ")).rfind("40 ", 0), 0u) << *stored;
}

TEST_F(DesktopIntegrationTest, ClosingByTheWindowManagerAsksTheDelegate) {
    struct Delegate : NSObject, NSWindowDelegate {
        bool allow = false;
        int asked = 0;
        // The comma operator counts the question, then returns the current answer.
        bool windowShouldClose(NSWindow&) override { return ++asked, allow; }
    };
    auto delegate = std::make_shared<Delegate>();
    auto window = NSWindow::make(NSRect{{0, 0}, {300, 200}}, titledResizable);
    window->setDelegate(delegate);
    window->makeKeyAndOrderFront();
    auto* widget = QtWindowPeer::widgetOf(*window);
    ASSERT_TRUE(waitFor([&] { return widget->isVisible(); }));
    // Refused: the delegate is asked once and the widget stays on screen.
    widget->close();
    EXPECT_EQ(delegate->asked, 1);
    EXPECT_TRUE(widget->isVisible());
    delegate->allow = true;
    // Allowed this time: the window is hidden and leaves the application's window list.
    widget->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(NSApplication::shared().windows().empty());
}

TEST_F(DesktopIntegrationTest, KeysInATextFieldGoThroughTheEditMenu) {
    corvale::test::EditWindow shown;
    auto& field = shown.field;
    auto& delegate = shown.delegate;
    auto* widget = QtWindowPeer::widgetOf(*shown.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(widget));
    EXPECT_EQ(shown.window->firstResponder(), field.get());
    auto* line = widget->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(waitFor([&] { return line->hasFocus(); }));
    // Placed from the bottom-left origin: 150 up in a 200-high content is 26 down from the top.
    EXPECT_EQ(line->geometry(), QRect(20, 26, 200, 24));

    // Typed text reaches the field's value, not only the line edit.
    QTest::keyClicks(line, "hello");
    EXPECT_EQ(field->stringValue(), "hello");
    // Select All and Cut go through the menu to the delegate, which records both; the undo, redo
    // and Backspace keys below are not recorded.
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(line->selectedText(), "hello");
    QTest::keyClick(line, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(field->stringValue(), "");
    // Undo restores "hello", redo cuts it again, a second undo restores it, then Ctrl+Backspace at
    // the end leaves "hell".
    QTest::keyClick(line, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->stringValue(), "hello");
    QTest::keyClick(line, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(field->stringValue(), "");
    QTest::keyClick(line, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_End);
    QTest::keyClick(line, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(field->stringValue(), "hell");
    EXPECT_EQ(delegate->handled, (std::vector<std::string>{"editSelectAll", "editTextCut"}));
}

using corvale::test::chooseWhenShown;
using corvale::test::clickWhenShown;

TEST_F(DesktopIntegrationTest, RealAlertsAnswerTheButtonPressedWhileTheMainQueueRuns) {
    // Builds real message boxes, bypassing the fixture's scripted responder.
    QtResponder responder;
    struct Case {
        const char* label;
        const char* press;
        long response;
    };
    // Responses count from 1000 in button order: Delete 1000, Cancel 1001, Later 1002.
    for (const auto& c : {Case{"first", "Delete", 1000}, Case{"second", "Cancel", 1001}, Case{"third", "Later", 1002}}) {
        // Armed before runAlert, which blocks until a button is pressed.
        clickWhenShown(c.press);
        AlertRequest request;
        request.messageText = "Delete the file?";
        request.buttons = {"Delete", "Cancel", "Later"};
        request.appearance = "NSAppearanceNameDarkAqua";
        EXPECT_EQ(responder.runAlert(request).response, c.response) << c.label;
    }
    // A prompt: the text field's content comes back.
    clickWhenShown("OK", "typed");
    AlertRequest prompt;
    prompt.buttons = {"OK", "Cancel"};
    prompt.textField = "default";
    auto answer = responder.runAlert(prompt);
    EXPECT_EQ(answer.response, 1000);
    EXPECT_EQ(answer.text, std::optional<std::string>("typed"));
}

TEST_F(DesktopIntegrationTest, RealFileDialogGivesTheChosenPathsAndFiltersByType) {
    // The unknown type yields no filter, so three types give two filters; the image filter
    // includes jpg.
    auto filters = QtResponder::nameFilters({"public.png", "public.image", "no.such.type"});
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_NE(filters[0].find("*.png"), std::string::npos);
    EXPECT_NE(filters[1].find("*.jpg"), std::string::npos);

    // Written under the test's temporary home, so the dialog opens on a fresh directory.
    auto file = writeFile("pictures/a.png", "png");
    chooseWhenShown(file.string());
    QtResponder responder;
    PanelRequest request;
    request.directory = file.parent_path().string();
    request.allowedContentTypes = {"public.png"};
    auto answer = responder.runPanel(request);
    // 1 is the answer for a chosen file; the paths come back as full paths.
    EXPECT_EQ(answer.response, 1);
    EXPECT_EQ(answer.paths, std::vector<std::string>{file.string()});
}

TEST_F(DesktopIntegrationTest, KeyEventsCarryThePlatformsCodesAndFlags) {
    using F = NSEvent::ModifierFlags;
    struct Case {
        const char* label;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        std::uint16_t keyCode;
        std::uint64_t flags;
        const char* ignoringModifiers;
    };
    // Ctrl maps to the command flag, Meta to control and Alt to option;
    // charactersIgnoringModifiers drops Shift, so Z gives z, and an arrow carries no text.
    const Case cases[] = {
        {"plain a", Qt::Key_A, Qt::NoModifier, "a", 0x00, 0, "a"},
        {"Shift+Z", Qt::Key_Z, Qt::ShiftModifier, "Z", 0x06, F::shift, "z"},
        {"Ctrl is Command", Qt::Key_C, Qt::ControlModifier, "\x03", 0x08, F::command, "c"},
        {"Meta is Control, Alt is Option", Qt::Key_1, Qt::MetaModifier | Qt::AltModifier, "1", 0x12,
         F::control | F::option, "1"},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", 0x33, 0, "\b"},
        {"an arrow", Qt::Key_Left, Qt::NoModifier, "", 0x7B, 0, ""},
    };
    for (const auto& c : cases) {
        // Built directly rather than sent, so nsEventFromQt is checked on its own with no window.
        QKeyEvent qt(QEvent::KeyPress, c.key, c.modifiers, QString::fromLatin1(c.text));
        auto event = nsEventFromQt(qt);
        EXPECT_EQ(event.keyCode, c.keyCode) << c.label;
        EXPECT_EQ(event.modifierFlags, c.flags) << c.label;
        EXPECT_EQ(event.characters, c.text) << c.label;
        EXPECT_EQ(event.charactersIgnoringModifiers, c.ignoringModifiers) << c.label;
    }
}

TEST_F(DesktopIntegrationTest, ScreensAndFontsComeFromQt) {
    auto screens = NSScreen::screens();
    ASSERT_FALSE(screens.empty());
    auto* primary = QGuiApplication::primaryScreen();
    // The first screen is Qt's primary screen, with its origin at y 0.
    EXPECT_EQ(screens[0]->frame().size.width, primary->geometry().width());
    EXPECT_EQ(screens[0]->frame().origin.y, 0);
    EXPECT_EQ(screens[0]->backingScaleFactor(), primary->devicePixelRatio());
    // The default line height of a 13-point system font is at least 13.
    EXPECT_GE(NSLayoutManager().defaultLineHeight(*NSFont::systemFont(13)), 13);
}

TEST_F(DesktopIntegrationTest, SecondStartHandsItsArgumentsToTheRunningInstance) {
    // A nonzero value would mean this process is itself the second start.
    ASSERT_EQ(secondStart, 0);
    auto bundle = home() / "Second.app";
    corvale::test::useMainBundle(bundle, corvale::test::bundleIdentifierEntry("com.example.second"));
    struct Delegate : NSObject, NSApplicationDelegate {
        std::vector<std::string> opened;
        void application(NSApplication& app, const std::vector<URL>& urls) override {
            for (const auto& url : urls) opened.push_back(url.absoluteString());
            app.terminate();
        }
    };
    auto delegate = std::make_shared<Delegate>();
    NSApplication::shared().setDelegate(delegate);
    auto& windowing = *PlatformIntegration::current()->windowing();
    // Claims the bundle's identifier; texts handed over by a later start become URLs and are
    // opened, which reaches the delegate below.
    ASSERT_TRUE(windowing.claimSingleInstance("com.example.second", {}, [](std::vector<std::string> texts) {
        std::vector<URL> urls;
        for (const auto& text : texts) urls.push_back(*URL::string(text));
        NSApplication::shared().openURLs(urls);
    }));
    // From a thread of its own: the instance answers the second start from its loop, which
    // keeps running meanwhile. Bounded, since a start that found no answer would run on.
    setenv("CORVALE_SECOND_START_BUNDLE", bundle.c_str(), 1);
    // Runs this same executable, which inherits the variable set above and so takes the helper
    // path; timeout kills it after 60 seconds if it never gets an answer.
    auto started = std::async(std::launch::async, [self = std::filesystem::read_symlink("/proc/self/exe").string()] {
        return corvale::test::runProcess({"/usr/bin/timeout", "60", self});
    });
    // Ends when the handed-over links reach the delegate, which terminates.
    DispatchQueue::main().asyncAfter(std::chrono::seconds(20), [] { NSApplication::shared().terminate(); });
    NSApplication::shared().run();
    // Read only after run() returns, so the loop could answer the child while it ran.
    const auto second = started.get();
    unsetenv("CORVALE_SECOND_START_BUNDLE");
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "second start ended with 0\n");
    // The local path becomes a file URL with its space percent-encoded; the link passes unchanged.
    EXPECT_EQ(delegate->opened, (std::vector<std::string>{"file:///tmp/picked%20image.png", "https://example.org/a?b=1"}));
}

}  // namespace
