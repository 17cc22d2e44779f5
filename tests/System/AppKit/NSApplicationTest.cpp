/*
 * Tests NSApplication's action routing, its delegate handling and start-up through
 * NSApplicationMain. Actions without a target travel from the focused view to the window's
 * delegate and then to the application's delegate. Edit menu items send the delegate's actions,
 * which forward standard ones down that chain. The delegate is held weakly, so a principal class
 * that needs one keeps it itself. Recorder logs launch, open and terminate callbacks so the tests
 * can check their order, including URLs held back until launching finishes.
 */
#include "System/AppKit/NSApplication.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "System/AppKit/NSApplicationMain.h"
#include "System/AppKit/NSMenu.h"
#include "System/AppKit/NSMenuItem.h"
#include "System/AppKit/NSTextField.h"
#include "System/AppKit/NSWindow.h"
#include "System/AppKit/NSPasteboard.h"
#include "tests/System/AppKit/AppKitFixture.h"
#include "tests/support/TestBundle.h"

using namespace sys;

namespace {

class NSApplicationTest : public corvale::test::AppKitFixture {};

// Records what reaches it; answers the actions it was given.
struct Recorder : NSObject, NSApplicationDelegate, NSWindowDelegate {
    // This log lists callbacks and performed actions in the order they happened.
    std::vector<std::string> events;
    explicit Recorder(std::vector<std::string> actions = {}) {
        for (const auto& action : actions) {
            // Each given action, when performed, appends its own name.
            addAction(action, [this, action](NSObject*) { events.push_back(action); });
        }
    }
    void applicationWillFinishLaunching(NSApplication&) override { events.push_back("willFinish"); }
    void applicationDidFinishLaunching(NSApplication& app) override {
        events.push_back("didFinish");
        // Terminating here ends the run that NSApplicationMain starts, which is why main returns.
        // It also puts "willTerminate" straight after "didFinish" in the logs.
        app.terminate();
    }
    void application(NSApplication&, const std::vector<URL>& urls) override {
        std::string text = "open";
        for (const auto& url : urls) text += " " + url.absoluteString();
        events.push_back(text);
    }
    void applicationWillTerminate(NSApplication&) override { events.push_back("willTerminate"); }
};

// A view that takes focus and answers the actions it was given.
struct ActionView : NSView {
    explicit ActionView(const std::vector<std::string>& actions) {
        for (const auto& action : actions) addAction(action, [](NSObject*) {});
    }
    // Returning true lets makeFirstResponder accept the view, putting it first in the chain.
    bool acceptsFirstResponder() const override { return true; }
};

TEST_F(NSApplicationTest, ActionsWithoutTargetTravelTheResponderChain) {
    struct Case {
        const char* label;
        std::vector<std::string> viewActions, windowDelegateActions, appDelegateActions;
        const char* answeredBy;  // "view", "window", "app", or "" for no one
    };
    const std::vector<std::string> copy{"copy:"};
    const Case cases[] = {
        {"the focused view first", copy, copy, copy, "view"},
        {"then the window's delegate", {}, copy, copy, "window"},
        {"then the application's delegate", {}, {}, copy, "app"},
        {"no one", {}, {}, {}, ""},
    };
    for (const auto& c : cases) {
        // A fresh shared application per case keeps delegates and windows from an earlier case out
        // of the chain.
        NSApplication::setShared(std::make_shared<NSApplication>());
        auto appDelegate = std::make_shared<Recorder>(c.appDelegateActions);
        auto windowDelegate = std::make_shared<Recorder>(c.windowDelegateActions);
        NSApplication::shared().setDelegate(appDelegate);
        auto window = NSWindow::make(NSRect{{0, 0}, {300, 200}}, NSWindowStyleMask::titled);
        window->setDelegate(windowDelegate);
        auto view = std::make_shared<ActionView>(c.viewActions);
        window->contentView()->addSubview(view);
        window->makeKeyAndOrderFront();
        ASSERT_TRUE(window->makeFirstResponder(view.get())) << c.label;
        // The chain is searched from the focused view, to the window's delegate, to the
        // application's delegate. The first object that has the action is the target.
        NSObject* target = NSApplication::shared().targetForAction("copy:");
        std::string answeredBy = target == view.get()             ? "view"
                                 : target == windowDelegate.get() ? "window"
                                 : target == appDelegate.get()    ? "app"
                                                                  : "";
        EXPECT_EQ(answeredBy, c.answeredBy) << c.label;
        // sendAction reports true exactly when a target was found.
        EXPECT_EQ(NSApplication::shared().sendAction("copy:", nullptr, nullptr), target != nullptr) << c.label;
    }
    // A given target answers alone.
    auto lone = std::make_shared<Recorder>(copy);
    EXPECT_TRUE(NSApplication::shared().sendAction("copy:", lone.get(), nullptr));
    EXPECT_FALSE(NSApplication::shared().sendAction("paste:", lone.get(), nullptr));
    // With an explicit target, only that object is asked. Its missing "paste:" makes sendAction
    // false, and its log holds just the one copy.
    EXPECT_EQ(lone->events, copy);
}

TEST_F(NSApplicationTest, MenuItemsReachTheFocusedFieldThroughTheDelegate) {
    // The application's Edit menu sends the delegate's actions, which send the standard ones on.
    auto delegate = std::make_shared<Recorder>();
    for (auto [own, standard] : {std::pair{"editSelectAll", "selectAll:"}, {"editTextCut", "cut:"},
                                 {"editTextPaste", "paste:"}}) {
        // The standard name is copied into a string, and the menu name is copied in the capture
        // list. This is needed because the pair holds raw C strings.
        std::string action = standard;
        delegate->addAction(own, [delegate, action, own = std::string(own)](NSObject*) {
            delegate->events.push_back(own);
            // A null target sends the standard action down the chain to the focused field, with
            // the delegate as sender.
            NSApplication::shared().sendAction(action, nullptr, delegate.get());
        });
    }
    NSApplication::shared().setDelegate(delegate);
    auto menu = std::make_shared<NSMenu>("");
    auto edit = std::make_shared<NSMenu>("Edit");
    menu->addItem("Edit", "", "")->setSubmenu(edit);
    auto selectAll = edit->addItem("Select All", "editSelectAll", "a");
    auto cut = edit->addItem("Cut", "editTextCut", "x");
    auto paste = edit->addItem("Paste", "editTextPaste", "v");
    // Undo sends the standard action directly, with no delegate step, so it never appears in the
    // delegate's log.
    auto undo = edit->addItem("Undo", "undo:", "z");
    NSApplication::shared().setMainMenu(menu);

    auto window = NSWindow::make(NSRect{{0, 0}, {300, 200}}, NSWindowStyleMask::titled);
    auto field = std::make_shared<NSTextField>(NSRect{{0, 0}, {200, 24}});
    field->setStringValue("hello");
    window->contentView()->addSubview(field);
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(window->makeFirstResponder(field.get()));

    // Trace: select all selects "hello"; cut empties the field and puts "hello" on the pasteboard;
    // undo brings "hello" back. Then the caret is placed at 5 with no selection, and paste appends
    // to give "hellohello".
    EXPECT_TRUE(selectAll->performAction());
    EXPECT_EQ(field->selectedText(), "hello");
    EXPECT_TRUE(cut->performAction());
    EXPECT_EQ(field->stringValue(), "");
    EXPECT_EQ(NSPasteboard::general().stringForType(NSPasteboardType::string), std::optional<std::string>("hello"));
    EXPECT_TRUE(undo->performAction());
    EXPECT_EQ(field->stringValue(), "hello");
    field->setSelectedRange(NSRange{5, 0});
    EXPECT_TRUE(paste->performAction());
    EXPECT_EQ(field->stringValue(), "hellohello");
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"editSelectAll", "editTextCut", "editTextPaste"}));

    // Without a key window the standard actions find no field.
    window->close();
    // Once the window is closed there is no key window, so no field is found and undo reports
    // false.
    EXPECT_FALSE(undo->performAction());
}

TEST_F(NSApplicationTest, DelegateIsAWeakReference) {
    auto delegate = std::make_shared<Recorder>();
    NSApplication::shared().setDelegate(delegate);
    EXPECT_EQ(NSApplication::shared().delegate(), delegate);
    delegate.reset();
    // The application keeps only a weak reference, so dropping the last strong one leaves no
    // delegate.
    EXPECT_EQ(NSApplication::shared().delegate(), nullptr);
}

// The principal class of the test bundle: keeps its delegate, as the application's does.
struct TestApp : NSApplication {
    // The application does not own its delegate, so this class holds a strong reference to keep
    // the Recorder alive.
    std::shared_ptr<Recorder> strongDelegate = std::make_shared<Recorder>();
    TestApp() { setDelegate(strongDelegate); }
};
// The class is registered at static initialisation under the name the bundle's NSPrincipalClass
// entry gives, so main can create it.
const bool registered = NSApplication::registerClass("TestApp", [] { return std::make_shared<TestApp>(); });

TEST_F(NSApplicationTest, MainMakesThePrincipalClassAndHandsItTheCommandLine) {
    ASSERT_TRUE(registered);
    corvale::test::useMainBundle(home() / "Test.app", corvale::test::bundleIdentifierEntry("com.example.test") +
                                                          "<key>NSPrincipalClass</key><string>TestApp</string>");
    std::string file = (home() / "a b.png").string();
    // The "-NSOption" argument never shows up as an open in the expected log; only the file path
    // and the URL do.
    std::vector<std::string> arguments{"Test", "-NSOption", file, "https://example.org/x?y=1"};
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    // The null entry ends argv as a C main's arguments are ended.
    argv.push_back(nullptr);
    EXPECT_EQ(NSApplicationMain(static_cast<int>(arguments.size()), argv.data()), 0);

    // The shared application is the registered subclass, which proves main created it by name.
    auto* app = dynamic_cast<TestApp*>(&NSApplication::shared());
    ASSERT_NE(app, nullptr);
    // Files come before launching is done, the end after the run loop stopped.
    EXPECT_EQ(app->strongDelegate->events,
              (std::vector<std::string>{"willFinish",
                                        "open " + URL::fileURLWithPath(file).absoluteString() +
                                            " https://example.org/x?y=1",
                                        "didFinish", "willTerminate"}));
    EXPECT_TRUE(app->isTerminated());
}

TEST_F(NSApplicationTest, UnknownPrincipalClassFallsBackToThePlainApplication) {
    // An unknown name gives no instance, while "NSApplication" and an empty name both give the
    // plain application.
    EXPECT_EQ(NSApplication::makeInstance("NoSuchApp"), nullptr);
    EXPECT_NE(NSApplication::makeInstance("NSApplication"), nullptr);
    EXPECT_NE(NSApplication::makeInstance(""), nullptr);
}

TEST_F(NSApplicationTest, URLsAfterLaunchGoStraightToTheDelegate) {
    auto delegate = std::make_shared<Recorder>();
    NSApplication::shared().setDelegate(delegate);
    NSApplication::shared().openURLs({*URL::string("file:///tmp/one.png")});
    // A URL opened before launching is held back. finishLaunching then delivers it between
    // willFinish and didFinish. The URL opened afterwards goes to the delegate at once, after
    // Recorder's terminate has added willTerminate.
    EXPECT_TRUE(delegate->events.empty());  // waits for launching
    NSApplication::shared().finishLaunching();
    NSApplication::shared().openURLs({*URL::string("https://example.org/")});
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"willFinish", "open file:///tmp/one.png", "didFinish",
                                                          "willTerminate", "open https://example.org/"}));
}

}  // namespace
