/*
 * Tests NSHostingView in a window from the AppKit fixture: the window takes the size the root
 * accepts, key presses and state changes are applied in a pass on a later run-loop turn, a
 * TextField becomes a desktop text field subview bound both ways, focus state moves the window's
 * first responder, and alerts go to the fixture's responder as sheets. host makes the window and
 * installs the root; settle spins the main loop until no pass is pending, and each test settles
 * before reading what is shown.
 */
#include "System/UI/NSHostingView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSWindow.h"
#include "System/Dispatch/RunLoop.h"
#include "System/UI/PlatformTextField.h"
#include "tests/System/AppKit/AppKitFixture.h"
#include "tests/System/UI/UITestSupport.h"

namespace {

using namespace sys;
using namespace std::chrono_literals;
using corvale::test::text;
using corvale::test::texts;

constexpr auto windowStyle = NSWindowStyleMask::titled | NSWindowStyleMask::closable | NSWindowStyleMask::resizable;

class NSHostingViewTest : public corvale::test::AppKitFixture {
protected:
    // Held by the fixture so the window lives for the rest of the test.
    std::shared_ptr<NSWindow> window;

    std::shared_ptr<NSHostingView> host(View root) {
        window = NSWindow::make(NSRect{{0, 0}, {800, 800}}, windowStyle);
        auto view = std::make_shared<NSHostingView>(std::move(root));
        window->setContentView(view);
        window->makeKeyAndOrderFront();
        return view;
    }
    // Runs the main loop until no pass is pending or five seconds go by; callers assert on what it
    // returns.
    static bool settle(NSHostingView& view) {
        return RunLoop::main().runUntil([&] { return !view.hasPendingPass(); }, 5s);
    }
};

TEST_F(NSHostingViewTest, TheWindowTakesTheContentSizeTheRootAccepts) {
    // The root insists on 900 by 800, more than the 800 by 800 window, so the window's content,
    // its minimum size and the view's fitting size all become 900 by 800.
    auto view = host(Color::white().frame(FrameBounds().minWidth(900).maxWidth(900).minHeight(800).maxHeight(800)));
    EXPECT_EQ(window->contentRect(window->frame()).size, (NSSize{900, 800}));
    EXPECT_EQ(view->frame().size, (NSSize{900, 800}));
    EXPECT_EQ(window->minSize(), (NSSize{900, 800}));
    EXPECT_EQ(view->fittingSize(), (NSSize{900, 800}));
}

struct Form {
    State<std::string> name{"Ada"};
    FocusState<bool> nameFocused;
    State<int> presses{0};

    View body() const {
        return VStack({TextField("Name", name.binding()).focused(nameFocused.binding()).frame(200, std::nullopt),
                       text("hello " + *name), text("presses " + std::to_string(*presses)),
                       Button([this] { presses.set(*presses + 1); }, text("Go")).keyboardShortcut(KeyboardShortcut::defaultAction()),
                       Button([this] { nameFocused.set(true); }, text("Focus")).accessibilityIdentifier("focus")});
    }
};

TEST_F(NSHostingViewTest, APassRunsAtTheNextTurnAndReturnPressesTheDefaultButton) {
    auto view = host(Form{});
    ASSERT_TRUE(settle(*view));
    EXPECT_EQ(window->firstResponder(), view.get());
    NSEvent returnKey;
    returnKey.keyCode = NSEvent::KeyCode::returnKey;
    returnKey.characters = "\r";
    // Two returns before any pass: each presses the default button, and the one pending pass then
    // shows both increments, "presses 2".
    window->firstResponder()->keyDown(returnKey);
    window->firstResponder()->keyDown(returnKey);
    EXPECT_TRUE(view->graph().needsPass());
    ASSERT_TRUE(settle(*view));
    auto shown = texts(view->displayList());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "presses 2"), shown.end());
}

TEST_F(NSHostingViewTest, ATextFieldIsADesktopTextFieldBoundBothWays) {
    auto view = host(Form{});
    ASSERT_TRUE(settle(*view));
    // The text field is the hosting view's only subview.
    ASSERT_EQ(view->subviews().size(), 1u);
    auto field = std::dynamic_pointer_cast<PlatformTextField>(view->subviews().front());
    ASSERT_TRUE(field);
    EXPECT_EQ(field->stringValue(), "Ada");
    EXPECT_EQ(field->placeholderString, "Name");
    // Placed by the layout, from the bottom edge as desktop views are.
    EXPECT_EQ(field->frame().size.width, 200);
    // The root's largest size is its natural one: the window was made to fit it.
    EXPECT_EQ(view->frame().size.height, field->frame().origin.y + field->frame().size.height);

    // The person types: the binding, then the text shown, follow.
    field->platformTextChanged("Grace");
    ASSERT_TRUE(settle(*view));
    auto shown = texts(view->displayList());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "hello Grace"), shown.end());
    // The Edit menu's actions reach the field through the responder chain.
    window->makeFirstResponder(field.get());
    // With the field first responder, selectAll: and delete: sent through the application reach it
    // and empty the name, so the greeting becomes "hello ".
    EXPECT_TRUE(NSApplication::shared().sendAction("selectAll:", nullptr, nullptr));
    EXPECT_TRUE(NSApplication::shared().sendAction("delete:", nullptr, nullptr));
    ASSERT_TRUE(settle(*view));
    shown = texts(view->displayList());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "hello "), shown.end());
}

TEST_F(NSHostingViewTest, FocusStateMovesTheFocusAndFollowsIt) {
    auto view = host(Form{});
    ASSERT_TRUE(settle(*view));
    auto* field = view->subviews().front().get();
    corvale::test::click(view->graph(), "focus");
    ASSERT_TRUE(settle(*view));
    EXPECT_EQ(window->firstResponder(), field);
    EXPECT_EQ(view->graph().focusedPlatformView(), field);
    // The focus goes elsewhere: the state follows, and the field is not focused again.
    view->graph().platformFocusChanged(nullptr);
    ASSERT_TRUE(settle(*view));
    window->makeFirstResponder(view.get());
    corvale::test::click(view->graph(), "focus");
    ASSERT_TRUE(settle(*view));
    EXPECT_EQ(window->firstResponder(), field);
}

struct Asker {
    std::shared_ptr<std::vector<std::string>> log;
    State<bool> isAlertShow{false};
    State<std::string> alertMsg{""};

    View body() const {
        auto record = log;
        return VStack({ZStack({}).alert(Text(*alertMsg), isAlertShow.binding(),
                                        {Button("OK", [record] { record->push_back("ok"); }),
                                         Button("Later", [record] { record->push_back("later"); })}),
                       Button([this] {
                           alertMsg.set("Something happened");
                           isAlertShow.set(true);
                       },
                              text("ask"))
                           .accessibilityIdentifier("ask"),
                       text(*isAlertShow ? "shown" : "hidden")});
    }
};

TEST_F(NSHostingViewTest, AnAlertIsAskedThroughTheDesktopsResponderAsASheet) {
    auto log = std::make_shared<std::vector<std::string>>();
    auto view = host(Asker{log});
    ASSERT_TRUE(settle(*view));
    // Queued before the click: 1001 is the second button's return code, so the alert is answered
    // with "Later".
    responder().answerAlert(AlertAnswer{1001, std::nullopt});
    corvale::test::click(view->graph(), "ask");
    // Waits for the button's action, then for the pass that shows the binding back at false,
    // "hidden".
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !log->empty(); }, 5s));
    ASSERT_TRUE(settle(*view));
    auto alerts = responder().alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, "Something happened");
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"OK", "Later"}));
    EXPECT_EQ(alerts[0].presentation, AlertRequest::Presentation::sheet);
    EXPECT_EQ(alerts[0].windowNumber, window->windowNumber());
    EXPECT_EQ(*log, (std::vector<std::string>{"later"}));
    auto shown = texts(view->displayList());
    EXPECT_EQ(shown.back(), "hidden");
}

TEST_F(NSHostingViewTest, WithoutADesktopRendererASnapshotIsNoImage) {
    // A hosting view outside any window: "snapshot" is eight characters, so it fits at 80 by 25,
    // and with no renderer the snapshot is null.
    NSHostingView view(text("snapshot"));
    view.setFrameSize(view.fittingSize());
    EXPECT_EQ(view.frame().size, (NSSize{80, 25}));
    EXPECT_EQ(view.bitmapImage(1), nullptr);
}

}  // namespace
