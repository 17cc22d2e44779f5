/*
 * Tests view observers: a size reader, hover reporting, an appear-once hook and an
 * animation-completion callback. Each test builds a ViewGraph, directly or through an
 * NSHostingView, and drives it by laying out, building the display list, clicking by accessibility
 * identifier, moving the mouse or stepping a manual clock. It then checks what the callbacks
 * recorded. Callbacks write into a shared_ptr vector or counter, or into a local captured by
 * reference, so the records stay readable after the view value is copied into the graph.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CorvaleKit/interface/KFocusViewModifier.h"
#include "CorvaleKit/interface/KViewModel.h"
#include "CorvaleKit/interface/ViewObservers.h"
#include "System/AppKit/NSWindow.h"
#include "System/Dispatch/RunLoop.h"
#include "System/UI/NSHostingView.h"
#include "tests/CorvaleKit/KitFixture.h"
#include "tests/CorvaleKit/interface/InterfaceTestSupport.h"

namespace {

using namespace sys;
using corvale::test::ManualClock;
using corvale::test::text;

using ViewObserversTest = corvale::test::KitFixture;

// A red bar whose width starts at 40 and that every reported size is appended to. "wider" adds 10
// to the width, and "same" writes the current width back.
struct Resizable {
    std::shared_ptr<std::vector<CGSize>> sizes;
    State<CGFloat> width{40};
    View body() const {
        // The closure captures a copy of the shared pointer rather than the struct, so the vector
        // stays reachable from whichever copy of the view the graph holds.
        auto seen = sizes;
        // The "same" button sets the state without changing the width, so it tests a state write
        // that leaves the measured size alone.
        return VStack({corvale::readSize(Color::red().frame(width.get(), 20), [seen](CGSize size) { seen->push_back(size); }),
                       Button([this] { width.set(width.get() + 10); }, text("wider")).accessibilityIdentifier("wider"),
                       Button([this] { width.set(width.get()); }, text("same")).accessibilityIdentifier("same")});
    }
};

// Trace: the first layout reports 40 x 20, and "wider" makes it 50 x 20. "same" followed by two
// layouts must add nothing, so a size is reported only when it differs from the last one.
TEST_F(ViewObserversTest, ReadSizeReportsEachNewSizeOnce) {
    auto sizes = std::make_shared<std::vector<CGSize>>();
    ViewGraph graph(Resizable{sizes}, corvale::test::roundMeasurer());
    graph.layout({300, 300});
    EXPECT_EQ(*sizes, (std::vector<CGSize>{{40, 20}}));
    corvale::test::click(graph, "wider");
    graph.layout({300, 300});
    EXPECT_EQ(*sizes, (std::vector<CGSize>{{40, 20}, {50, 20}}));
    corvale::test::click(graph, "same");
    graph.layout({300, 300});
    // A second layout with nothing changed must not report the 50 x 20 again either.
    graph.layout({300, 300});
    EXPECT_EQ(sizes->size(), 2u);
}

// Both probes publish KSizePreferenceKey into one VStack. The change handler is expected to see
// only the first probe's 10 x 10, not the 30 x 30 or a mix of them.
TEST_F(ViewObserversTest, SeveralProbesInOneSubtreeReportTheFirstSize) {
    auto sizes = std::make_shared<std::vector<CGSize>>();
    View probes = VStack({corvale::readSize(Color::red().frame(10, 10), [](CGSize) {}),
                          corvale::readSize(Color::red().frame(30, 30), [](CGSize) {})})
                      .onPreferenceChange<corvale::KSizePreferenceKey>([sizes](const CGSize& s) { sizes->push_back(s); });
    ViewGraph graph(probes, corvale::test::roundMeasurer());
    graph.layout({200, 200});
    EXPECT_EQ(*sizes, (std::vector<CGSize>{{10, 10}}));
}

// The path goes inside at (5, 5), then out, then stays out for two moves. Only the two crossings
// are reported, so a move that stays on the same side reports nothing.
TEST_F(ViewObserversTest, HoverIsReportedOnEnteringAndLeaving) {
    std::vector<bool> seen;
    ViewGraph graph(corvale::whenHovered(Color::red().frame(40, 40), [&seen](bool inside) { seen.push_back(inside); }),
                    corvale::test::roundMeasurer());
    graph.layout({100, 100});
    // The display list is built before any mouse move, so hit testing has drawn content to work
    // on.
    graph.displayList();
    graph.mouseMoved(CGPoint{5, 5});
    graph.mouseMoved(CGPoint{50, 50});
    graph.mouseMoved(CGPoint{55, 52});
    graph.mouseMoved(CGPoint{95, 95});
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

// Hover is checked across a change of key window. The pass made while another window is key
// reports nothing, and reports resume once the first window is key again.
TEST_F(ViewObserversTest, HoverIsReportedOnlyWhileTheWindowIsKey) {
    std::vector<bool> seen;
    constexpr auto style = NSWindowStyleMask::titled | NSWindowStyleMask::closable;
    auto window = NSWindow::make(NSRect{{0, 0}, {100, 100}}, style);
    auto other = NSWindow::make(NSRect{{0, 0}, {100, 100}}, style);
    auto hosting = std::make_shared<NSHostingView>(
        corvale::whenHovered(Color::red().frame(40, 40), [&seen](bool inside) { seen.push_back(inside); }));
    window->setContentView(hosting);
    // The window must be key before the first pass, or that pass would record nothing.
    window->makeKeyAndOrderFront();
    hosting->layoutSubtreeIfNeeded();
    ViewGraph& graph = hosting->graph();
    graph.displayList();
    auto passOver = [&graph] {
        graph.mouseMoved(CGPoint{5, 5});
        graph.mouseMoved(CGPoint{50, 50});
        graph.mouseMoved(CGPoint{95, 95});
    };
    passOver();
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    other->makeKeyAndOrderFront();
    // This guards the middle pass: it must really run with the hosting window not key, or the
    // unchanged record would prove nothing.
    ASSERT_FALSE(window->isKeyWindow());
    passOver();
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    window->makeKeyWindow();
    passOver();
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));
}

// A probe that counts its appearances. It is tagged with a ViewID taken from the identity state,
// so "renew" gives it a new identity while "toggle" removes it from the stack and puts it back.
struct Toggler {
    std::shared_ptr<int> calls;
    State<bool> shown{true};
    State<int> identity{1};
    View body() const {
        auto count = calls;
        View probe = corvale::onAppearOnce(text("probe"), [count] { ++*count; });
        return VStack({shown.get() ? probe.id(ViewID(identity.get())) : View(),
                       Button([this] { shown.set(!shown.get()); }, text("toggle")).accessibilityIdentifier("toggle"),
                       Button([this] { identity.set(identity.get() + 1); }, text("renew")).accessibilityIdentifier("renew")});
    }
};

// The count goes to 1 on the first layout and stays there through a plain relayout. It reaches 2
// only after "renew" changes the probe's ViewID.
TEST_F(ViewObserversTest, AppearOnceRunsOncePerIdentity) {
    auto calls = std::make_shared<int>(0);
    ViewGraph graph(Toggler{calls}, corvale::test::roundMeasurer());
    graph.layout({300, 300});
    EXPECT_EQ(*calls, 1);
    graph.layout({300, 300});
    corvale::test::click(graph, "renew");
    graph.layout({300, 300});
    EXPECT_EQ(*calls, 2) << "a new identity starts afresh";
}

// Observes the animatable level with target 1.0, which is the value level holds after "go". "go"
// sets it inside withAnimation, so the observer sees the intermediate values first.
struct Fader {
    std::shared_ptr<int> completions;
    State<double> level{0};
    View body() const {
        auto done = completions;
        return VStack({corvale::onAnimationCompleted(text("x"), level.get(), [done] { ++*done; }),
                       Button([this] { withAnimation([this] { level.set(1); }); }, text("go")).accessibilityIdentifier("go")});
    }
};

// The clock is driven by hand, so the frames land at chosen times. Intermediate frames call
// nothing, and the frame at 100.5 queues the completion, which only runs when the main queue is
// drained.
TEST_F(ViewObserversTest, TheCompletionRunsOnTheMainQueueOnceTheAnimationLands) {
    ManualClock clock;
    auto completions = std::make_shared<int>(0);
    ViewGraph graph(Fader{completions}, corvale::test::roundMeasurer());
    // The clock must be set before the first layout so every frame reads the manual time.
    graph.setClock(clock.function());
    graph.layout({200, 200});
    graph.displayList();
    settleMainQueue();
    // The count is stored here rather than assumed to be zero, so later checks measure only the
    // animation started by "go".
    const int atRest = *completions;  // shown at its value: landed
    corvale::test::click(graph, "go");
    graph.layout({200, 200});
    // These frames stand between 100.0 and 100.3, which the test treats as mid-animation.
    for (double at : {0.0, 0.1, 0.2, 0.3}) {
        *clock.seconds = 100 + at;
        graph.displayList();
    }
    settleMainQueue();
    EXPECT_EQ(*completions, atRest) << "intermediate values call nothing";
    *clock.seconds = 100.5;
    // This frame at 100.5 is past the animation's end as the test expects it, so the observer sees
    // the target value.
    graph.displayList();
    EXPECT_EQ(*completions, atRest) << "queued, not called in the step";
    settleMainQueue();
    EXPECT_EQ(*completions, atRest + 1);
}

// The modifier is fed values directly, without a graph. 0.5 is not the target and queues nothing.
// Each of the two 1.0 values queues a call, and repeated landings are not merged, so draining runs
// both.
TEST_F(ViewObserversTest, EveryLandingOnTheTargetQueuesTheCompletionAgain) {
    int completions = 0;
    corvale::AnimationCompletionObserverModifier<double> observer(1.0, [&completions] { ++completions; });
    observer.setAnimatableData(0.5);
    observer.setAnimatableData(1.0);
    observer.setAnimatableData(1.0);
    EXPECT_EQ(completions, 0);
    // Completions run only from the main queue, which is why the count is still 0 until this
    // drain.
    settleMainQueue();
    EXPECT_EQ(completions, 2);
}

}  // namespace
