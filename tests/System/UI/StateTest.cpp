/*
 * Tests how the view graph keeps state and re-evaluates bodies: `State`, `StateObject`,
 * `ObservedObject`, bindings, the environment, lifecycle callbacks, input routing and preferences.
 * Each test builds a `ViewGraph` from a root view and the round measurer, then calls `pass` to lay
 * it out. It then clicks, presses keys or moves the pointer, passes again, and checks the drawn
 * texts and how often each body ran. Changes only mark the graph as needing a pass; nothing is
 * re-evaluated or redrawn until the next layout.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "System/Combine/ObservableObject.h"
#include "System/Combine/Published.h"
#include "System/Dispatch/RunLoop.h"
#include "tests/System/UI/UITestSupport.h"
#include "tests/support/TempHome.h"

namespace {

using namespace sys;
using namespace std::chrono_literals;
using corvale::test::click;
using corvale::test::text;
using corvale::test::texts;

// Counts the evaluations of bodies by name.
struct Evaluations {
    // Body name to count. The const `operator[]` returns 0 for an unseen name without inserting
    // it.
    std::map<std::string, int> counts;
    int operator[](const std::string& name) const {
        auto found = counts.find(name);
        return found == counts.end() ? 0 : found->second;
    }
};

// Counts its own evaluations under its name, draws "name=count", and carries a "+" button whose
// identifier is the name plus "+".
struct Counter {
    std::string name;
    std::shared_ptr<Evaluations> evaluations;
    State<int> count{0};

    // `body` is const, yet it counts through the shared pointer and writes through `State::set`,
    // which the button's closure calls on a const member.
    View body() const {
        ++evaluations->counts[name];
        return HStack({text(name + "=" + std::to_string(*count)),
                       Button([this] { count.set(*count + 1); }, text("+")).accessibilityIdentifier(name + "+")});
    }
};

// Nests two Counters named "a" and "b" that share one tally.
struct Pair {
    std::shared_ptr<Evaluations> evaluations;
    View body() const {
        ++evaluations->counts["pair"];
        return VStack({Counter{"a", evaluations}, Counter{"b", evaluations}});
    }
};

class StateTest : public corvale::test::TempHome {
protected:
    std::shared_ptr<Evaluations> evaluations = std::make_shared<Evaluations>();

    // A pass is a layout at a fixed 400 by 300, which applies whatever changes are pending.
    static void pass(ViewGraph& graph) { graph.layout({400, 300}); }
};

TEST_F(StateTest, StateSurvivesEvaluationsAndChangesInOneTurnMakeOnePass) {
    ViewGraph graph(Pair{evaluations}, corvale::test::roundMeasurer());
    pass(graph);
    click(graph, "a+");
    click(graph, "a+");
    click(graph, "a+");
    EXPECT_TRUE(graph.needsPass());
    // The three clicks are recorded, but the display list still shows the last pass.
    EXPECT_EQ(texts(graph.displayList())[0], "a=0");  // nothing changes before the pass
    pass(graph);
    EXPECT_EQ(texts(graph.displayList())[0], "a=3");
    // Expected 2: the first pass, then a single re-evaluation for all three clicks.
    EXPECT_EQ((*evaluations)["a"], 2);
}

TEST_F(StateTest, OnlyTheViewWhoseStateChangedIsEvaluatedAgain) {
    ViewGraph graph(Pair{evaluations}, corvale::test::roundMeasurer());
    pass(graph);
    click(graph, "b+");
    pass(graph);
    // Only "b" changed, so the parent and "a" keep their count of one from the first pass.
    EXPECT_EQ((*evaluations)["pair"], 1);
    EXPECT_EQ((*evaluations)["a"], 1);
    EXPECT_EQ((*evaluations)["b"], 2);
    EXPECT_EQ(texts(graph.displayList()), (std::vector<std::string>{"a=0", "+", "b=1", "+"}));
}

class Model : public ObservableObject {
public:
    Published<std::string> message{this, "start"};
};

struct Owner {
    std::shared_ptr<int> made;
    std::shared_ptr<Evaluations> evaluations;
    // The init-capture copies `made`, which is declared above and so already set, letting the
    // factory count its runs. The test expects one run across three evaluations.
    StateObject<Model> model{[made = made] {
        ++*made;
        return std::make_shared<Model>();
    }};
    State<bool> flag{false};

    View body() const {
        ++evaluations->counts["owner"];
        return VStack({text(model->message.get()),
                       Button([this] { flag.set(!*flag); }, text(*flag ? "on" : "off")).accessibilityIdentifier("flag")});
    }
};

TEST_F(StateTest, AStateObjectIsMadeOnceAndItsChangesEvaluateItsViewAgain) {
    auto made = std::make_shared<int>(0);
    ViewGraph graph(Owner{made, evaluations}, corvale::test::roundMeasurer());
    pass(graph);
    click(graph, "flag");
    pass(graph);
    click(graph, "flag");
    pass(graph);
    EXPECT_EQ(*made, 1);
    // Expected 3: the first pass and one per flag toggle.
    EXPECT_EQ((*evaluations)["owner"], 3);
}

struct Watcher {
    ObservedObject<Model> model;
    std::shared_ptr<Evaluations> evaluations;
    View body() const {
        ++evaluations->counts["watcher"];
        return text(model->message.get());
    }
};

TEST_F(StateTest, AnObservedObjectChangedOnAnotherThreadIsShownAfterThePassOnTheMainThread) {
    auto model = std::make_shared<Model>();
    // Counts `graphNeedsPass` calls; the platform-view hooks do nothing here.
    struct Host : ViewGraphHost {
        int passes = 0;
        void graphNeedsPass() override { ++passes; }
        void addPlatformView(const std::shared_ptr<NSView>&) override {}
        void removePlatformView(NSView&) override {}
        void placePlatformView(NSView&, const CGRect&, const CGRect&) override {}
        void focusPlatformView(NSView&) override {}
    } host;
    ViewGraph graph(Watcher{model, evaluations}, corvale::test::roundMeasurer());
    graph.setHost(&host);
    pass(graph);
    // Three writes from another thread, joined before the main run loop is turned.
    std::thread worker([&] {
        model->message = "one";
        model->message = "two";
        model->message = "three";
    });
    worker.join();
    // Turns the main run loop for up to 5 seconds until the change reaches the graph.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return graph.needsPass(); }, 5s));
    // The three writes are coalesced into one request for a pass.
    EXPECT_EQ(host.passes, 1);  // one for the three changes
    pass(graph);
    EXPECT_EQ(texts(graph.displayList()), (std::vector<std::string>{"three"}));
    // Expected 2: the first pass and the one after the writes.
    EXPECT_EQ((*evaluations)["watcher"], 2);
}

struct Switcher {
    std::shared_ptr<Evaluations> evaluations;
    State<bool> showCounter{true};
    State<std::vector<std::string>> order{std::vector<std::string>{"x", "y"}};

    // `ForEach` keys each row by its string, so a swap moves each Counter along with its state.
    // The first slot holds a Counter or a text, depending on `showCounter`.
    View body() const {
        std::vector<View> rows;
        return VStack({
            *showCounter ? View(Counter{"c", evaluations}) : View(text("none")),
            Button([this] { showCounter.set(!*showCounter); }, text("switch")).accessibilityIdentifier("switch"),
            ForEach(*order, [](const std::string& id) { return id; },
                    [this](const std::string& id) { return Counter{id, evaluations}; }),
            Button([this] { order.set({order->at(1), order->at(0)}); }, text("swap")).accessibilityIdentifier("swap"),
        });
    }
};

TEST_F(StateTest, StateBelongsToThePlaceAndTheIdentityOfAView) {
    ViewGraph graph(Switcher{evaluations}, corvale::test::roundMeasurer());
    pass(graph);
    click(graph, "c+");
    click(graph, "y+");
    pass(graph);
    // Rows keep their state when ForEach reorders them by id.
    click(graph, "swap");
    pass(graph);
    auto shown = texts(graph.displayList());
    // After the swap "y", clicked once, comes first with its count of 1, and "x" keeps 0.
    EXPECT_EQ(shown, (std::vector<std::string>{"c=1", "+", "switch", "y=1", "+", "x=0", "+", "swap"}));
    // A view replaced by another kind loses its state; brought back, it starts afresh.
    click(graph, "switch");
    pass(graph);
    click(graph, "switch");
    pass(graph);
    // Switched to the text and back, the Counter is a new one, so its count restarts at 0.
    EXPECT_EQ(texts(graph.displayList())[0], "c=0");
}

TEST_F(StateTest, BindingsReadAndWriteTheirSource) {
    struct Case {
        const char* label;
        std::function<void(std::vector<std::string>&)> run;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a member binding writes the whole value back",
         [](auto& log) {
             std::pair<int, std::string> value{1, "x"};
             Binding<std::pair<int, std::string>> source([&] { return value; }, [&](auto v) { value = v; });
             // The member binding reads the whole pair, replaces `.second`, and writes the whole
             // pair back through the setter.
             source.member(&std::pair<int, std::string>::second).set("y");
             // "1y": the untouched first member survives the write.
             log.push_back(std::to_string(value.first) + value.second);
         },
         {"1y"}},
        {"a constant binding drops writes",
         [](auto& log) {
             auto constant = Binding<std::string>::constant("fixed");
             constant.set("other");
             log.push_back(constant.get());
         },
         {"fixed"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> log;
        c.run(log);
        EXPECT_EQ(log, c.expected) << c.label;
    }
}

struct Lifecycle {
    std::shared_ptr<std::vector<std::string>> log;
    State<int> value{0};
    State<bool> shown{true};

    View body() const {
        // The callbacks capture a copy of the log pointer, not `this`.
        auto record = log;
        return VStack({
            text(std::to_string(*value)).onChange(*value, [record](const int& v) { record->push_back("changed to " + std::to_string(v)); }),
            *shown ? text("child")
                         .onAppear([record] { record->push_back("appear"); })
                         .onDisappear([record] { record->push_back("disappear"); })
                   : View(),
            Button([this] { value.set(*value + 1); }, text("inc")).accessibilityIdentifier("inc"),
            Button([this] { shown.set(!*shown); }, text("toggle")).accessibilityIdentifier("toggle"),
        });
    }
};

TEST_F(StateTest, LifeCycleCallbacksRunAfterThePass) {
    auto log = std::make_shared<std::vector<std::string>>();
    ViewGraph graph(Lifecycle{log}, corvale::test::roundMeasurer());
    pass(graph);
    // Only the appearance is logged; `onChange` does not report the first value.
    EXPECT_EQ(*log, (std::vector<std::string>{"appear"}));  // no change reported at first
    click(graph, "inc");
    click(graph, "inc");
    // Two increments and still one entry: callbacks wait for the pass.
    EXPECT_EQ(log->size(), 1u);
    pass(graph);
    click(graph, "toggle");
    pass(graph);
    click(graph, "toggle");
    pass(graph);
    // Both increments in one turn report once, with the final value 2. Hiding the child logs
    // "disappear" and showing it again logs "appear".
    EXPECT_EQ(*log, (std::vector<std::string>{"appear", "changed to 2", "disappear", "appear"}));
}

struct EnvironmentReader {
    Environment<ColorScheme> scheme{&EnvironmentValues::colorScheme};
    Environment<bool> enabled{&EnvironmentValues::isEnabled};
    View body() const {
        return text(std::string(*scheme == ColorScheme::dark ? "dark" : "light") + (*enabled ? " enabled" : " disabled"));
    }
};

TEST_F(StateTest, TheEnvironmentReachesViewsAndDisablingOnlyRemoves) {
    // The outer `.disabled(true)` wins, whatever an inner `.disabled(false)` says.
    ViewGraph graph(VStack({EnvironmentReader{}, View(EnvironmentReader{}).disabled(false).disabled(true)}),
                    corvale::test::roundMeasurer());
    EnvironmentValues dark;
    dark.colorScheme = ColorScheme::dark;
    // The dark scheme set on the graph reaches both readers; enabled stays true unless a view
    // turns it off.
    graph.setEnvironment(dark);
    pass(graph);
    EXPECT_EQ(texts(graph.displayList()), (std::vector<std::string>{"dark enabled", "dark disabled"}));

    int presses = 0;
    // The inner `.disabled(false)` cannot re-enable a button inside a disabled stack, so the click
    // does nothing.
    ViewGraph buttons(VStack({Button([&] { ++presses; }, text("inner")).accessibilityIdentifier("inner").disabled(false)}).disabled(true),
                      corvale::test::roundMeasurer());
    pass(buttons);
    click(buttons, "inner");
    EXPECT_EQ(presses, 0);
}

TEST_F(StateTest, PointerPressesLandOnTheTopmostView) {
    std::vector<std::string> log;
    // Makes an action that appends its label to the log.
    auto record = [&](std::string what) { return [&log, what] { log.push_back(what); }; };
    ViewGraph graph(ZStack({
                        Button(record("below"), text("below").frame(100, 100)).accessibilityIdentifier("below"),
                        Color::red().frame(100, 40).allowsHitTesting(false).accessibilityIdentifier("glass"),
                        Color::blue().frame(20, 20).offset(0, 40).accessibilityIdentifier("cover"),
                    }).onTapGesture(record("tap")),
                    corvale::test::roundMeasurer());
    pass(graph);
    // The stack is centred in the 400 by 300 pass, so (200, 150) is the middle of the 100 by 100
    // button.
    CGPoint middle{200, 150};
    graph.mouseDown(middle);
    // The glass opts out of hit testing, so the press reaches the button, and the stack's tap
    // gesture does not fire.
    graph.mouseUp(middle);  // through the glass to the button
    graph.mouseDown(middle);
    // Released away from where it was pressed, the button does not fire.
    graph.mouseUp({0, 0});  // released elsewhere: nothing
    graph.mouseDown({200, 190});
    // The 20 by 20 cover, offset 40 down, is centred at (200, 190). It is no button, so the
    // enclosing tap gesture fires.
    graph.mouseUp({200, 190});  // the cover (moved by its offset) takes it; the tap around all
    graph.mouseDown({5, 5});
    // (5, 5) lies outside the centred stack, so nothing is logged.
    graph.mouseUp({5, 5});  // outside everything
    EXPECT_EQ(log, (std::vector<std::string>{"below", "tap"}));
}

TEST_F(StateTest, KeysPressTheButtonsThatCarryThem) {
    std::vector<std::string> log;
    State<bool> disabled{false};
    auto tree = [&](bool off) {
        return VStack({Button([&] { log.push_back("default"); }, text("go")).keyboardShortcut(KeyboardShortcut::defaultAction()).disabled(off),
                       Button([&] { log.push_back("cancel"); }, text("stop")).keyboardShortcut(KeyboardShortcut::cancelAction()),
                       Button([&] { log.push_back("save"); }, text("save")).keyboardShortcut(KeyboardShortcut::character('s'))});
    };
    ViewGraph graph(tree(false), corvale::test::roundMeasurer());
    pass(graph);
    auto key = [](std::uint16_t code, std::string chars, std::uint64_t flags = 0) {
        NSEvent event;
        event.keyCode = code;
        event.characters = chars;
        event.charactersIgnoringModifiers = chars;
        event.modifierFlags = flags;
        return event;
    };
    // `keyDown` returns true when a button took the key: return for the default action, escape for
    // cancel, and command-s for the 's' shortcut.
    EXPECT_TRUE(graph.keyDown(key(NSEvent::KeyCode::returnKey, "\r")));
    EXPECT_TRUE(graph.keyDown(key(NSEvent::KeyCode::escape, "\x1b")));
    EXPECT_TRUE(graph.keyDown(key(NSEvent::KeyCode::s, "s", NSEvent::ModifierFlags::command)));
    // Without command, 's' matches nothing; shift-return does not count as the default action.
    EXPECT_FALSE(graph.keyDown(key(NSEvent::KeyCode::s, "s")));
    EXPECT_FALSE(graph.keyDown(key(NSEvent::KeyCode::returnKey, "\r", NSEvent::ModifierFlags::shift)));
    graph.setRootView(tree(true));
    pass(graph);
    // Once its button is disabled, the default action no longer takes return.
    EXPECT_FALSE(graph.keyDown(key(NSEvent::KeyCode::returnKey, "\r")));
    EXPECT_EQ(log, (std::vector<std::string>{"default", "cancel", "save"}));
}

TEST_F(StateTest, HoverEntersAndLeaves) {
    std::vector<std::string> log;
    ViewGraph graph(HStack({Color::red().frame(50, 50).onHover([&](bool in) { log.push_back(in ? "in a" : "out a"); }).accessibilityIdentifier("a"),
                            Color::blue().frame(50, 50).onHover([&](bool in) { log.push_back(in ? "in b" : "out b"); }).accessibilityIdentifier("b")})
                        .help("two squares"),
                    corvale::test::roundMeasurer());
    pass(graph);
    auto a = corvale::test::center(*graph.frame("a")), b = corvale::test::center(*graph.frame("b"));
    graph.mouseMoved(a);
    // A second move inside "a" logs nothing new.
    graph.mouseMoved(a);
    graph.mouseMoved(b);
    // `nullopt` means the pointer has left the graph, so the last square logs its exit.
    graph.mouseMoved(std::nullopt);
    EXPECT_EQ(log, (std::vector<std::string>{"in a", "out a", "in b", "out b"}));
    EXPECT_EQ(graph.helpText(a), std::optional<std::string>("two squares"));
    // The help text applies only at points inside the stack's frame.
    EXPECT_EQ(graph.helpText({1, 1}), std::nullopt);
}

TEST_F(StateTest, TheWheelScrollsWithinTheContent) {
    ViewGraph graph(ScrollView(VStack(HorizontalAlignment::center, 0,
                                      {Color::red().frame(100, 500).accessibilityIdentifier("content")})),
                    corvale::test::roundMeasurer());
    // 500-high content in a 200-high view can scroll by up to 300.
    graph.layout({100, 200});
    // `scrollWheel` returns true when the content moved. A delta of 120 moves the content's top to
    // -120.
    EXPECT_TRUE(graph.scrollWheel({50, 100}, 0, 120));
    graph.layout({100, 200});
    EXPECT_EQ(graph.frame("content")->origin.y, -120);
    EXPECT_TRUE(graph.scrollWheel({50, 100}, 0, 1000));
    graph.layout({100, 200});
    // 120 + 1000 would overshoot, so the top stops at -(500 - 200) = -300.
    EXPECT_EQ(graph.frame("content")->origin.y, -300);  // no further than the end
    // Already at the end, a further scroll moves nothing and reports false.
    EXPECT_FALSE(graph.scrollWheel({50, 100}, 0, 10));
    EXPECT_TRUE(graph.scrollWheel({50, 100}, 0, -1000));
    graph.layout({100, 200});
    EXPECT_EQ(graph.frame("content")->origin.y, 0);

    // The keys that scroll: a page is the view's height less a line.
    struct Step {
        std::uint16_t key;
        CGFloat top;
    };
    // From 0, page down moves by 160 (200 less a 40-point line), and the down arrow adds another
    // 40 to reach -200. End goes to -300, the up arrow goes back 40 to -260, and home returns to
    // 0.
    for (Step step : {Step{NSEvent::KeyCode::pageDown, -160}, Step{NSEvent::KeyCode::downArrow, -200},
                      Step{NSEvent::KeyCode::end, -300}, Step{NSEvent::KeyCode::upArrow, -260}, Step{NSEvent::KeyCode::home, 0}}) {
        NSEvent key;
        key.keyCode = step.key;
        EXPECT_TRUE(graph.keyDown(key));
        graph.layout({100, 200});
        EXPECT_EQ(graph.frame("content")->origin.y, step.top) << step.key;
    }
}

// Combines the values of several views by keeping the largest, starting from 0.
struct WidthKey {
    using Value = CGFloat;
    static Value defaultValue() { return 0; }
    // `next` yields the following value when called; each one is folded into `value` by max.
    static void reduce(Value& value, const std::function<Value()>& next) { value = std::max(value, next()); }
};

TEST_F(StateTest, PreferencesTravelUpCombined) {
    std::vector<CGFloat> seen;
    State<CGFloat> extra{0};
    auto tree = [&](CGFloat more) {
        return VStack({text("a").preference<WidthKey>(10), text("b").preference<WidthKey>(30 + more)})
            .onPreferenceChange<WidthKey>([&](const CGFloat& v) { seen.push_back(v); });
    };
    ViewGraph graph(tree(0), corvale::test::roundMeasurer());
    pass(graph);
    // The second pass changes nothing, so it adds no report.
    pass(graph);
    graph.setRootView(tree(5));
    pass(graph);
    // max(10, 30) is 30, then max(10, 35) is 35 after the rebuild.
    EXPECT_EQ(seen, (std::vector<CGFloat>{30, 35}));
}

}  // namespace
