/*
 * Tests HUDManager and the overlay that corvale::uses lays over content. It covers show, update
 * and hide; a result message that shows without a spinner and hides itself after a delay; and
 * options that decide the spinner, tap-to-hide, and whether the content under the panel takes
 * input. The fixture builds a view graph around a button that counts presses and drives it with a
 * manual clock. It judges the result from the display list: drawn texts, spinner items, a
 * window-sized fill in the cover colour, and layer inversion. settle() must follow each change
 * before the drawn list reflects it.
 */
#include "CorvaleKit/interface/HUD.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "System/AppKit/NSEvent.h"
#include "System/UI/Views.h"
#include "tests/CorvaleKit/KitFixture.h"
#include "tests/System/UI/UITestSupport.h"

namespace {

using corvale::HUDManager;
using corvale::HUDOptions;
using namespace sys;

// coversWindow() compares fill sizes against this size, so the cover must span at least 400 by
// 300.
const CGSize windowSize{400, 300};
// Used both to configure the overlay and to recognise its fill, so the two must match exactly.
const RGBA cover{0.5, 0.5, 0.5, 0.06};

// Baseline options with animation off; each test case overrides only the fields it varies.
HUDOptions options() {
    return HUDOptions{
        .showsProgressView = true,
        .progressViewForegroundColor = Color::white(),
        .font = Font::footnote(),
        .foregroundColor = Color::white(),
        .backgroundColor = Color::black(),
        .verticalPadding = 6,
        .horizontalPadding = 6,
        .hudHorizontalPadding = 32,
        .cornerRadius = 12,
        .shadowColor = Color::gray().opacity(0.2),
        .shadowRadius = 4,
        .shadowOffset = {0, 2},
        .slideDownOffset = 50,
        .hidesOnTap = false,
        .animated = false,
        .isVertical = false,
        .disablesContent = true,
        .contentCoverColor = Color(cover.red, cover.green, cover.blue, cover.alpha),
        .blurRadius = 1,
    };
}

// A window's worth of content with a button under the overlay, the overlay's manager, and
// what the tree draws after each change has been laid out.
class HUDTest : public corvale::test::KitFixture {
protected:
    void build(HUDOptions hud = options(), ColorScheme scheme = ColorScheme::light) {
        View content = VStack({Text("Content"), Button("Press", [this] { ++presses; }).keyboardShortcut(KeyboardShortcut::defaultAction())})
                           .frame(FrameBounds().maxWidth(View::infinity).maxHeight(View::infinity));
        // The overlay is bound to the fixture's shared manager, so a test must replace manager
        // before calling build for the new one to take effect.
        graph = std::make_unique<ViewGraph>(corvale::uses(content, manager, hud), corvale::test::roundMeasurer());
        EnvironmentValues environment;
        environment.colorScheme = scheme;
        graph->setEnvironment(environment);
        // The clock is installed before the first settle so timed changes follow the manual clock
        // rather than real time.
        graph->setClock(clock.function());
        settle();
    }
    // Lays out what changed, past any animation.
    void settle() {
        // Lays out, advances the manual clock by 2, then lays out again, so any transition driven
        // by that clock has finished before the list is read.
        graph->layout(windowSize);
        clock.advance(2);
        graph->layout(windowSize);
    }
    DisplayList drawn() { return graph->displayList(); }
    bool draws(const std::string& text) {
        for (const auto& t : corvale::test::texts(drawn())) {
            if (t == text) return true;
        }
        return false;
    }
    template <class T>
    int count() {
        int n = 0;
        // holds_alternative yields a bool, so each matching item adds exactly one.
        for (const auto& item : drawn().items) n += std::holds_alternative<T>(item);
        return n;
    }
    bool coversWindow() {
        for (const auto& item : drawn().items) {
            auto* fill = std::get_if<display::FillShape>(&item);
            // Only an exact cover-colour fill at least the window's size counts; smaller fills
            // such as the panel's background do not.
            if (fill && fill->color == cover && fill->rect.size.width >= windowSize.width &&
                fill->rect.size.height >= windowSize.height)
                return true;
        }
        return false;
    }
    bool invertedSpinner() {
        // Remembers whether any layer begun before the first spinner inverts; with no spinner the
        // answer is false.
        bool inverted = false;
        for (const auto& item : drawn().items) {
            if (auto* layer = std::get_if<display::BeginLayer>(&item)) inverted = inverted || layer->invert;
            if (std::holds_alternative<display::Spinner>(item)) return inverted;
        }
        return false;
    }
    // Where the panel's text is drawn, in window coordinates (the panel is moved by offsets).
    std::optional<CGPoint> messagePoint(const std::string& message) {
        CGFloat tx = 0, ty = 0;
        for (const auto& item : drawn().items) {
            // Offsets are summed from every transform seen before the text and are never undone,
            // which holds while the panel's transforms enclose its text.
            if (auto* t = std::get_if<display::BeginTransform>(&item)) {
                tx += t->tx;
                ty += t->ty;
            }
            if (auto* text = std::get_if<display::Text>(&item); text && text->text == message)
                return CGPoint{text->rect.origin.x + tx + 2, text->rect.origin.y + ty + 2};
        }
        return std::nullopt;
    }
    // Return: the cover colour takes pointer presses anyway, keys reach every enabled button.
    void press() {
        // Return triggers the button through its default-action shortcut, reaching it by key when
        // a pointer press would land on the cover.
        NSEvent returnKey;
        returnKey.keyCode = NSEvent::KeyCode::returnKey;
        returnKey.characters = "\r";
        graph->keyDown(returnKey);
    }

    // Each case of the options test replaces this manager with a new one, so state from earlier
    // cases cannot leak.
    std::shared_ptr<HUDManager> manager = std::make_shared<HUDManager>();
    std::unique_ptr<ViewGraph> graph;
    corvale::test::ManualClock clock;
    int presses = 0;
};

TEST_F(HUDTest, HiddenAtFirstShowUpdateAndHideDriveThePanel) {
    build();
    EXPECT_FALSE(manager->isPresented.get());
    EXPECT_EQ(manager->message, "");
    EXPECT_TRUE(manager->showsProgress);
    EXPECT_FALSE(coversWindow());
    EXPECT_EQ(count<display::Spinner>(), 0);

    manager->show("Checking");
    settle();
    EXPECT_TRUE(manager->isPresented.get());
    EXPECT_TRUE(draws("Checking"));
    EXPECT_EQ(count<display::Spinner>(), 1);
    EXPECT_TRUE(coversWindow()) << "the cover colour lies over the whole view";

    manager->update("Downloading");
    settle();
    EXPECT_TRUE(draws("Downloading"));
    EXPECT_FALSE(draws("Checking"));

    manager->hide();
    settle();
    EXPECT_FALSE(manager->isPresented.get());
    // hide() lowers the panel but leaves the last message in place.
    EXPECT_EQ(manager->message, "Downloading") << "hide keeps the last text";
    EXPECT_FALSE(draws("Downloading"));
    EXPECT_FALSE(coversWindow());
}

TEST_F(HUDTest, HideWithMessageShowsItWithoutSpinnerAndHidesAfterOneAndAHalfSeconds) {
    build();
    const auto start = std::chrono::steady_clock::now();
    // Hiding with a message first presents that message as a result, with no spinner.
    manager->hide("Up to date");
    settle();
    EXPECT_TRUE(manager->isPresented.get());
    EXPECT_FALSE(manager->showsProgress);
    EXPECT_TRUE(draws("Up to date"));
    EXPECT_EQ(count<display::Spinner>(), 0);

    ASSERT_TRUE(runMainLoopUntil([&] { return !manager->isPresented.get(); }));
    // The real-time wait must last at least 1.4 s, leaving margin below the one-and-a-half-second
    // delay.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400));
    settle();
    EXPECT_FALSE(draws("Up to date"));

    // update() after a result brings the spinner back.
    manager->update("Again");
    // update() after a result turns progress back on, so the spinner returns.
    settle();
    EXPECT_TRUE(manager->showsProgress);
    EXPECT_EQ(count<display::Spinner>(), 1);
}

// However a caller makes its manager, a result message leaves after its time; one that is gone
// by then is not touched.
TEST_F(HUDTest, EveryWayToMakeAManagerHidesItsResult) {
    struct Case {
        const char* label;
        std::function<HUDManager&()> make;
    };
    std::optional<HUDManager> member;
    std::unique_ptr<HUDManager> owned;
    std::shared_ptr<HUDManager> shared;
    const Case cases[] = {
        {"held by value", [&]() -> HUDManager& { return member.emplace(); }},
        {"held by a unique pointer", [&]() -> HUDManager& { return *(owned = std::make_unique<HUDManager>()); }},
        {"held by a shared pointer", [&]() -> HUDManager& { return *(shared = std::make_shared<HUDManager>()); }},
    };
    for (const auto& c : cases) {
        // Each maker returns a reference into storage that outlives the loop body, so the delayed
        // hide can still find its manager.
        HUDManager& made = c.make();
        ASSERT_NO_THROW(made.hide("Saved")) << c.label;
        EXPECT_TRUE(made.isPresented.get()) << c.label;
        EXPECT_TRUE(runMainLoopUntil([&] { return !made.isPresented.get(); })) << c.label;
    }
    // Gone before its hide is due: the hide finds nothing to do, and nothing breaks.
    bool later = false;
    {
        HUDManager brief;
        // brief is destroyed right after scheduling; waiting 1.6 s lets the pending hide come due
        // after that.
        brief.hide("Gone soon");
    }
    DispatchQueue::main().asyncAfter(std::chrono::milliseconds(1600), [&later] { later = true; });
    EXPECT_TRUE(runMainLoopUntil([&] { return later; }));
}

TEST_F(HUDTest, AnEarlierDelayedHideHidesALaterProgressPanel) {
    build();
    manager->hide("Done");
    // show() right after hide("Done") does not cancel the pending hide, so the progress panel
    // still goes when the delay ends.
    manager->show("Working");
    ASSERT_TRUE(runMainLoopUntil([&] { return !manager->isPresented.get(); }))
        << "scheduled hides are never cancelled";
}

TEST_F(HUDTest, TheOptionsDecideSpinnerTapAndWhetherTheContentIsDisabled) {
    struct Case {
        const char* name;
        bool showsProgressView, isVertical, hidesOnTap, disablesContent;
        ColorScheme scheme;
        int spinners;
        bool inverted, hiddenByTap, contentPressable;
    };
    // Columns after the name: four option values, colour scheme, expected spinner count,
    // inversion, hidden by tap, and whether Return reaches the button while the panel is up.
    const Case cases[] = {
        {"the defaults of the application", true, false, false, true, ColorScheme::light, 1, true, false, false},
        {"no spinner allowed", false, false, false, true, ColorScheme::light, 0, false, false, false},
        {"dark: small spinner not inverted", true, false, false, true, ColorScheme::dark, 1, false, false, false},
        {"vertical: circular spinner, never inverted", true, true, false, true, ColorScheme::light, 1, false, false, false},
        {"a tap hides it", true, false, true, true, ColorScheme::light, 1, true, true, false},
        {"content stays enabled", true, false, false, false, ColorScheme::light, 1, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager = std::make_shared<HUDManager>();
        presses = 0;
        auto hud = options();
        hud.showsProgressView = c.showsProgressView;
        hud.isVertical = c.isVertical;
        hud.hidesOnTap = c.hidesOnTap;
        hud.disablesContent = c.disablesContent;
        build(hud, c.scheme);
        manager->show("Busy");
        settle();
        EXPECT_EQ(count<display::Spinner>(), c.spinners);
        EXPECT_EQ(invertedSpinner(), c.inverted);
        EXPECT_TRUE(coversWindow());

        press();
        settle();
        // With content disabled the cover blocks the key as well, so presses stays 0.
        EXPECT_EQ(presses, c.contentPressable ? 1 : 0);

        auto point = messagePoint("Busy");
        ASSERT_TRUE(point);
        // A click on the message text hides the panel only when hidesOnTap is set.
        graph->mouseDown(*point);
        graph->mouseUp(*point);
        settle();
        EXPECT_EQ(!manager->isPresented.get(), c.hiddenByTap);

        // Hidden, the content is enabled again whatever the options.
        manager->hide();
        settle();
        press();
        settle();
        // Once hidden, Return always reaches the button, adding exactly one press to the earlier
        // count.
        EXPECT_EQ(presses, c.contentPressable ? 2 : 1);
    }
}

TEST_F(HUDTest, AnEmptyMessageStillDrawsThePanel) {
    build();
    // An empty message still gets a spinner and the panel's outlined shape.
    manager->show("");
    settle();
    EXPECT_EQ(count<display::Spinner>(), 1);
    EXPECT_GE(count<display::StrokeShape>(), 1) << "the outline";
}

}  // namespace
