/*
 * Checks implicit animation in the view graph under a manual clock. A Slider view moves its panel
 * between offsets -100 and 50 and can show an extra text, changing state either directly or inside
 * withAnimation. The tests read the display list to follow the panel's translation, the inserted
 * text's layer opacity and a sibling's drawn position as the clock advances. They also read the
 * list's animating flag while a change is in flight.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/System/UI/UITestSupport.h"
#include "tests/support/TempHome.h"

namespace {

using namespace sys;
using corvale::test::ManualClock;
using corvale::test::text;

// Button actions toggle the states. When hasOwnAnimation is set, an animation modifier is applied
// with ownAnimation, which may be nullopt to turn animation off for the panel.
struct Slider {
    State<bool> down{false};
    State<bool> shown{false};
    std::optional<Animation> ownAnimation;
    bool hasOwnAnimation = false;

    View body() const {
        // down selects the vertical offset: 50 when down, -100 otherwise.
        View panel = text("panel").offset(0, *down ? 50 : -100).accessibilityIdentifier("panel");
        if (hasOwnAnimation) panel = panel.animation(ownAnimation);
        return VStack({panel, *shown ? text("extra").transition(AnyTransition::opacity()) : View(),
                       Button([this] { down.set(!*down); }, text("plain")).accessibilityIdentifier("plain"),
                       Button([this] { withAnimation([this] { down.set(!*down); }); }, text("animated")).accessibilityIdentifier("animated"),
                       Button([this] { withAnimation([this] { shown.set(!*shown); }); }, text("show")).accessibilityIdentifier("show")});
    }
};

// The vertical translation the display list applies around the panel's text.
std::optional<CGFloat> panelOffset(const DisplayList& list) {
    std::optional<CGFloat> current;
    for (const auto& item : list.items) {
        // Keeps the latest transform's ty, so the value returned is the one in effect when the
        // panel text is reached; with no transform before it the offset is 0.
        if (auto* t = std::get_if<display::BeginTransform>(&item)) current = t->ty;
        if (auto* t = std::get_if<display::Text>(&item); t && t->text == "panel") return current.value_or(0);
    }
    return std::nullopt;
}

class AnimationTest : public corvale::test::TempHome {
protected:
    ManualClock clock;

    // The manual clock is set before the first layout, so animation timing is read from it.
    std::unique_ptr<ViewGraph> make(Slider slider) {
        auto graph = std::make_unique<ViewGraph>(std::move(slider), corvale::test::roundMeasurer());
        graph->setClock(clock.function());
        graph->layout({300, 300});
        return graph;
    }
};

TEST_F(AnimationTest, WithAnimationEasesTheChangeInAndOutOverItsDuration) {
    auto graph = make(Slider{});
    EXPECT_EQ(panelOffset(graph->displayList()), -100);
    corvale::test::click(*graph, "animated");
    graph->layout({300, 300});
    // From -100 to 50 is 150 points, so half way is -25. At 0.035 s the panel has moved only 2.6
    // of them, and at 0.315 s it is 2.6 short of 50.
    struct Step {
        double at;
        double expected;
    };
    // Ease in and out over 0.35 s: slow at both ends, half way at half time.
    for (Step step : {Step{0, -100}, Step{0.035, -97.4}, Step{0.175, -25}, Step{0.315, 47.4}, Step{0.36, 50}, Step{1, 50}}) {
        *clock.seconds = 100 + step.at;
        auto list = graph->displayList();
        EXPECT_NEAR(*panelOffset(list), step.expected, 0.6) << "at " << step.at;
        // animating is true only before 0.35 s; by 0.36 s the panel has settled at 50.
        EXPECT_EQ(list.animating, step.at < 0.35) << "at " << step.at;
    }
}

TEST_F(AnimationTest, AChangeWithoutAnimationJumps) {
    auto graph = make(Slider{});
    corvale::test::click(*graph, "plain");
    graph->layout({300, 300});
    auto list = graph->displayList();
    // The plain button changes state outside any transaction, so the first list after layout
    // already shows 50 and nothing animates.
    EXPECT_EQ(panelOffset(list), 50);
    EXPECT_FALSE(list.animating);
}

TEST_F(AnimationTest, AnAnimationModifierOverridesTheTransaction) {
    // animation(nil): the panel jumps even inside withAnimation.
    auto still = make(Slider{{false}, {false}, std::nullopt, true});
    corvale::test::click(*still, "animated");
    still->layout({300, 300});
    EXPECT_EQ(panelOffset(still->displayList()), 50);
    // animation(.linear(1)): a plain change moves, linearly, over a second.
    auto moving = make(Slider{{false}, {false}, Animation::linear(1), true});
    corvale::test::click(*moving, "plain");
    moving->layout({300, 300});
    clock.advance(0.5);
    // A linear animation over one second, half way in: -100 + 150 × 0.5 = -25.
    EXPECT_NEAR(*panelOffset(moving->displayList()), -25, 0.01);
}

TEST_F(AnimationTest, AnInsertedViewFadesInByItsTransition) {
    auto graph = make(Slider{});
    corvale::test::click(*graph, "show");
    graph->layout({300, 300});
    // The opacity the text "extra" is drawn at; -1 when it is not drawn.
    auto opacityAround = [](const DisplayList& list) {
        CGFloat opacity = 1;
        for (const auto& item : list.items) {
            // A BeginLayer sets the opacity for the items that follow and an EndLayer resets it to
            // 1, so the value read is that of the layer open around the text.
            if (auto* layer = std::get_if<display::BeginLayer>(&item)) opacity = layer->opacity;
            if (std::get_if<display::EndLayer>(&item)) opacity = 1;
            if (auto* t = std::get_if<display::Text>(&item); t && t->text == "extra") return opacity;
        }
        return CGFloat(-1);
    };
    // The opacity transition starts fully transparent.
    EXPECT_NEAR(opacityAround(graph->displayList()), 0, 1e-9);
    clock.advance(0.175);
    // 0.175 s into the 0.35 s withAnimation duration, the opacity is half way, at 0.5.
    EXPECT_NEAR(opacityAround(graph->displayList()), 0.5, 0.01);
    clock.advance(0.2);
    EXPECT_EQ(opacityAround(graph->displayList()), 1);
    // Removed under an animation, it fades out before it goes.
    corvale::test::click(*graph, "show");
    graph->layout({300, 300});
    clock.advance(0.1);
    EXPECT_GT(opacityAround(graph->displayList()), 0.5);
    clock.advance(0.3);
    // After 0.4 s in all, the fade-out is over, and a fresh layout drops the text from the list.
    graph->layout({300, 300});
    EXPECT_EQ(opacityAround(graph->displayList()), -1);
}

TEST_F(AnimationTest, SiblingsMovedByAChangeSlideWithIt) {
    auto drawnAt = [](const DisplayList& list) {
        for (const auto& item : list.items) {
            if (auto* t = std::get_if<display::Text>(&item); t && t->text == "plain") return t->rect.origin.y;
        }
        return -1.0;
    };
    auto graph = make(Slider{});
    auto before = drawnAt(graph->displayList());
    auto laidBefore = graph->frame("plain")->origin.y;
    corvale::test::click(*graph, "show");
    graph->layout({300, 300});
    // after is the drawn position shifted by the distance layout moved the button's frame.
    auto after = before + graph->frame("plain")->origin.y - laidBefore;
    ASSERT_NE(before, after);
    // Right after the change the button is still drawn where it was, then it slides half way by
    // 0.175 s.
    EXPECT_NEAR(drawnAt(graph->displayList()), before, 1e-9);
    clock.advance(0.175);
    EXPECT_NEAR(drawnAt(graph->displayList()), (before + after) / 2, 0.01);
    clock.advance(0.2);
    EXPECT_NEAR(drawnAt(graph->displayList()), after, 1e-9);
}

}  // namespace
