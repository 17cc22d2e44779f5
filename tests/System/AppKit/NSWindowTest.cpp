/*
 * Drives windows through the shared NSApplication on the AppKitFixture: key state, centring and
 * cascading on a screen set by useScreen, standard buttons per style, frame autosave through
 * UserDefaults, content size, closing through a delegate, first responder rules, full screen and
 * the views above the content view. An autosave name belongs to one open window at a time, so the
 * stored-frame loop closes each window before the next claims the name.
 */
#include "System/AppKit/NSWindow.h"

#include <gtest/gtest.h>

#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSScreen.h"
#include "System/AppKit/NSTextField.h"
#include "System/Dispatch/RunLoop.h"
#include "System/Foundation/UserDefaults.h"
#include "tests/System/AppKit/AppKitFixture.h"

using namespace sys;

namespace {

// Under this style the content view's frame equals the window frame, as the first test checks.
constexpr auto lumenoStyle = NSWindowStyleMask::titled | NSWindowStyleMask::closable |
                             NSWindowStyleMask::miniaturizable | NSWindowStyleMask::resizable |
                             NSWindowStyleMask::fullSizeContentView;

class NSWindowTest : public corvale::test::AppKitFixture {};

// Counts close and termination callbacks and answers the two questions from flags that tests flip
// between steps.
struct Delegate : NSObject, NSWindowDelegate, NSApplicationDelegate {
    bool allowClose = true;
    bool quitAfterLast = false;
    int willClose = 0, willTerminate = 0;
    bool windowShouldClose(NSWindow&) override { return allowClose; }
    void windowWillClose(NSWindow&) override { ++willClose; }
    bool applicationShouldTerminateAfterLastWindowClosed(NSApplication&) override { return quitAfterLast; }
    void applicationWillTerminate(NSApplication&) override { ++willTerminate; }
};

TEST_F(NSWindowTest, HeadlessWindowIsAnObjectWithFrameTitleAndKeyState) {
    auto window = NSWindow::make(NSRect{{0, 0}, {800, 800}}, lumenoStyle);
    window->setTitle("Lumeno");
    EXPECT_EQ(window->frame(), (NSRect{{0, 0}, {800, 800}}));
    EXPECT_EQ(window->contentView()->frame(), (NSRect{{0, 0}, {800, 800}}));
    EXPECT_FALSE(window->isVisible());
    // Ordering front makes the window visible, key and main, and the application reports it as its
    // key window.
    window->makeKeyAndOrderFront();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_TRUE(window->isMainWindow());
    EXPECT_EQ(NSApplication::shared().keyWindow(), window);
    ASSERT_EQ(NSApplication::shared().windows().size(), 1u);
    EXPECT_EQ(window->title(), "Lumeno");
}

TEST_F(NSWindowTest, CenterPlacesTheWindowInTheMiddleOfTheVisibleFrame) {
    useScreen(NSRect{{0, 0}, {1440, 900}}, 25);
    auto window = NSWindow::make(NSRect{{0, 0}, {800, 800}}, lumenoStyle);
    // With the visible frame 0 0 1440 875, as the stored string in the autosave test shows, x is
    // (1440 - 800) / 2 = 320 and y is (875 - 800) / 2 = 37.5, which comes out as 37.
    window->center();
    EXPECT_EQ(window->frame(), (NSRect{{320, 37}, {800, 800}}));
    EXPECT_NE(window->screen(), nullptr);
}

TEST_F(NSWindowTest, StandardButtonsFollowTheStyleAndCanBeDisabled) {
    struct Case {
        const char* label;
        std::uint64_t style;
        bool close, miniaturize, zoom;
    };
    const Case cases[] = {
        {"all", lumenoStyle, true, true, true},
        {"titled only", NSWindowStyleMask::titled, false, false, false},
        {"closable", NSWindowStyleMask::titled | NSWindowStyleMask::closable, true, false, false},
    };
    for (const auto& c : cases) {
        auto window = NSWindow::make(NSRect{{0, 0}, {100, 100}}, c.style);
        // Each button exists for a titled window and is disabled when the style lacks its bit; a
        // borderless window has no zoom button at all.
        EXPECT_EQ(window->standardWindowButton(NSWindowButton::closeButton)->isEnabled(), c.close) << c.label;
        EXPECT_EQ(window->standardWindowButton(NSWindowButton::miniaturizeButton)->isEnabled(), c.miniaturize)
            << c.label;
        EXPECT_EQ(window->standardWindowButton(NSWindowButton::zoomButton)->isEnabled(), c.zoom) << c.label;
    }
    auto borderless = NSWindow::make(NSRect{{0, 0}, {100, 100}}, NSWindowStyleMask::borderless);
    EXPECT_EQ(borderless->standardWindowButton(NSWindowButton::zoomButton), nullptr);
    auto window = NSWindow::make(NSRect{{0, 0}, {100, 100}}, lumenoStyle);
    window->standardWindowButton(NSWindowButton::zoomButton)->setEnabled(false);
    EXPECT_FALSE(window->standardWindowButton(NSWindowButton::zoomButton)->isEnabled());
}

TEST_F(NSWindowTest, AutosavedFrameIsStoredAndRestoredHeldToAVisibleScreen) {
    useScreen(NSRect{{0, 0}, {1440, 900}}, 25);
    struct Case {
        const char* label;
        const char* stored;  // null: nothing stored
        NSRect expected;
    };
    const NSRect centred{{320, 37}, {800, 800}};
    // Stored text is x y w h, optionally followed by the screen's visible frame. The frame is held
    // inside 0 0 1440 875: x 5000 with width 600 becomes 1440 - 600 = 840, y -300 becomes 0, and
    // 3000 by 2000 shrinks to 1440 by 875; unparsable text or a zero size leaves the centred
    // frame.
    const Case cases[] = {
        {"nothing stored keeps the frame", nullptr, centred},
        {"a stored frame wins", "100 50 600 400 0 0 1440 875 ", NSRect{{100, 50}, {600, 400}}},
        {"off screen to the right comes back", "5000 50 600 400 0 0 1440 875 ", NSRect{{840, 50}, {600, 400}}},
        {"under the bottom comes up", "100 -300 600 400 ", NSRect{{100, 0}, {600, 400}}},
        {"larger than the screen shrinks", "0 0 3000 2000 ", NSRect{{0, 0}, {1440, 875}}},
        {"malformed text is ignored", "wide tall", centred},
        {"an empty size is ignored", "10 10 0 0 ", centred},
    };
    for (const auto& c : cases) {
        auto& defaults = UserDefaults::standard();
        if (c.stored) defaults.setString(c.stored, NSWindow::frameDefaultsKey("Main Window3"));
        else defaults.removeObjectForKey(NSWindow::frameDefaultsKey("Main Window3"));
        auto window = NSWindow::make(NSRect{{0, 0}, {800, 800}}, lumenoStyle);
        window->center();
        // Setting the name reads any stored frame and applies it at once.
        EXPECT_TRUE(window->setFrameAutosaveName("Main Window3")) << c.label;
        EXPECT_EQ(window->frame(), c.expected) << c.label;
        window->close();
    }
    // Moves are stored as the platform writes them: the frame, then the screen's visible frame.
    auto window = NSWindow::make(NSRect{{0, 0}, {800, 800}}, lumenoStyle);
    window->setFrameAutosaveName("Main Window3");
    // An x of 12.4 is written as 12, and the string ends with a space.
    window->setFrame(NSRect{{12.4, 30}, {640, 480}});
    EXPECT_EQ(UserDefaults::standard().stringForKey("NSWindow Frame Main Window3"),
              std::optional<std::string>("12 30 640 480 0 0 1440 875 "));
}

TEST_F(NSWindowTest, AnAutosaveNameServesOneOpenWindow) {
    auto first = NSWindow::make(NSRect{{0, 0}, {100, 100}}, lumenoStyle);
    auto second = NSWindow::make(NSRect{{0, 0}, {100, 100}}, lumenoStyle);
    EXPECT_TRUE(first->setFrameAutosaveName("Panel"));
    // While first holds "Panel", second is refused and keeps an empty name; closing first lets
    // second take it.
    EXPECT_FALSE(second->setFrameAutosaveName("Panel"));
    EXPECT_EQ(second->frameAutosaveName(), "");
    first->close();
    EXPECT_TRUE(second->setFrameAutosaveName("Panel"));
}

TEST_F(NSWindowTest, CascadingPlacesTopLeftCornersOneTitleBarApart) {
    useScreen(NSRect{{0, 0}, {1440, 900}});
    auto window = NSWindow::make(NSRect{{100, 100}, {400, 300}}, lumenoStyle);
    // (0, 0) keeps the window where it is and answers the next corner.
    EXPECT_EQ(window->cascadeTopLeft(NSPoint{0, 0}), (NSPoint{122, 378}));
    EXPECT_EQ(window->frame(), (NSRect{{100, 100}, {400, 300}}));
    EXPECT_EQ(window->cascadeTopLeft(NSPoint{200, 800}), (NSPoint{222, 778}));
    EXPECT_EQ(window->frame(), (NSRect{{200, 500}, {400, 300}}));
    // A corner that would put the window off the screen is pulled back onto it.
    window->cascadeTopLeft(NSPoint{1300, 100});
    EXPECT_EQ(window->frame(), (NSRect{{1040, 0}, {400, 300}}));
}

TEST_F(NSWindowTest, ContentSizeKeepsTheTopEdge) {
    auto window = NSWindow::make(NSRect{{10, 100}, {400, 800}}, lumenoStyle);
    // The top edge stays at 100 + 800 = 900, so a 500 point height puts the origin at 900 - 500 =
    // 400.
    window->setContentSize(NSSize{300, 500});
    EXPECT_EQ(window->frame(), (NSRect{{10, 400}, {300, 500}}));
    EXPECT_EQ(window->frameRect(NSRect{{0, 0}, {800, 800}}), (NSRect{{0, 0}, {800, 800}}));
}

TEST_F(NSWindowTest, ClosingAsksTheDelegateAndTheLastWindowEndsTheApplication) {
    auto delegate = std::make_shared<Delegate>();
    NSApplication::shared().setDelegate(delegate);
    auto window = NSWindow::make(NSRect{{0, 0}, {200, 200}}, lumenoStyle);
    window->setDelegate(delegate);
    window->makeKeyAndOrderFront();

    delegate->allowClose = false;
    // The delegate refuses, so the window stays visible and windowWillClose is not called.
    window->performClose();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(delegate->willClose, 0);

    delegate->allowClose = true;
    delegate->quitAfterLast = true;
    window->performClose();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(delegate->willClose, 1);
    EXPECT_TRUE(NSApplication::shared().windows().empty());
    EXPECT_EQ(NSApplication::shared().keyWindow(), nullptr);
    // The application ends after the close has finished, on the main queue.
    EXPECT_EQ(delegate->willTerminate, 0);
    // Termination comes later on the main queue, so the run loop turns until
    // applicationWillTerminate has run once, for at most five seconds.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return delegate->willTerminate == 1; }, std::chrono::seconds(5)));
    EXPECT_TRUE(NSApplication::shared().isTerminated());
}

TEST_F(NSWindowTest, AWindowThatStaysAfterClosingCanComeBack) {
    auto window = NSWindow::make(NSRect{{0, 0}, {200, 200}}, lumenoStyle);
    // Kept after closing, the window can be ordered front again; close only drops it from the
    // application's window list.
    window->setReleasedWhenClosed(false);
    window->makeKeyAndOrderFront();
    window->close();
    EXPECT_TRUE(NSApplication::shared().windows().empty());
    window->makeKeyAndOrderFront();
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(NSApplication::shared().windows().size(), 1u);
}

TEST_F(NSWindowTest, FirstResponderIsAViewOfTheWindowThatAcceptsIt) {
    auto window = NSWindow::make(NSRect{{0, 0}, {200, 200}}, lumenoStyle);
    auto field = std::make_shared<NSTextField>(NSRect{{0, 0}, {200, 24}});
    auto plain = std::make_shared<NSView>();
    window->contentView()->addSubview(field);
    window->contentView()->addSubview(plain);
    // With no view chosen the window is its own first responder; a plain NSView declines, a text
    // field accepts, and a window refuses a view outside its tree.
    EXPECT_EQ(window->firstResponder(), window.get());
    EXPECT_FALSE(window->makeFirstResponder(plain.get()));
    EXPECT_TRUE(window->makeFirstResponder(field.get()));
    EXPECT_EQ(window->firstResponder(), field.get());
    auto other = NSWindow::make(NSRect{{0, 0}, {200, 200}}, lumenoStyle);
    EXPECT_FALSE(other->makeFirstResponder(field.get()));
    // A view that leaves the window stops being its first responder.
    field->removeFromSuperview();
    EXPECT_EQ(window->firstResponder(), window.get());
}

TEST_F(NSWindowTest, FullScreenShowsInThePresentationOptions) {
    auto window = NSWindow::make(NSRect{{0, 0}, {200, 200}}, lumenoStyle);
    window->makeKeyAndOrderFront();
    // Bit 0x400 of the presentation options is set while the window is full screen and cleared by
    // the second toggle.
    EXPECT_EQ(NSApplication::shared().presentationOptions() & 0x400, 0u);
    window->toggleFullScreen();
    EXPECT_EQ(NSApplication::shared().presentationOptions() & 0x400, 0x400u);
    window->toggleFullScreen();
    EXPECT_EQ(NSApplication::shared().presentationOptions() & 0x400, 0u);
}

TEST_F(NSWindowTest, TitleBarViewsAndScreensAreFound) {
    auto window = NSWindow::make(NSRect{{0, 0}, {200, 200}}, lumenoStyle);
    // The content view's superview is the frame view, and one of its subviews is a titlebar
    // container that holds a single titlebar view.
    auto* frameView = window->contentView()->superview();
    ASSERT_NE(frameView, nullptr);
    const NSView* container = nullptr;
    for (const auto& view : frameView->subviews()) {
        if (view->isKindOfClass("NSTitlebarContainerView")) container = view.get();
    }
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->subviews().size(), 1u);
    EXPECT_TRUE(container->subviews()[0]->isKindOfClass("NSTitlebarView"));
    EXPECT_FALSE(container->isKindOfClass("NoSuchClass"));

    useScreen(NSRect{{0, 0}, {1024, 768}});
    // Moved far off the 1024 by 768 screen, the window is on no screen, while the main screen
    // still reports its width.
    window->setFrameOrigin(NSPoint{5000, 5000});
    EXPECT_EQ(window->screen(), nullptr);
    ASSERT_NE(NSScreen::main(), nullptr);
    EXPECT_EQ(NSScreen::main()->frame().size.width, 1024);
}

}  // namespace
