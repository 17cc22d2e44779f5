/*
 * Checks view modifiers by laying out small view trees at a fixed size and reading back frames,
 * drawn display-list items, hit-test results and whether a new pass is needed. Each test builds a
 * tree and hands it to a ViewGraph, either through Laid or directly, with the round-number text
 * measurer. It then drives the graph with pointer presses, wheel input, stored-setting writes or a
 * clock moved by hand. The table-driven tests loop over their cases and attach each row's label to
 * every expectation, so a failure names its own row.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "System/AppKit/NSImage.h"
#include "System/Foundation/URL.h"
#include "System/Foundation/UserDefaults.h"
#include "tests/System/UI/UITestSupport.h"
#include "tests/support/TempHome.h"

namespace {

using namespace sys;
using corvale::test::Laid;
using corvale::test::ManualClock;
using corvale::test::rect;
using corvale::test::text;

using ViewModifierAdditionsTest = corvale::test::TempHome;

// Returns the first Text item in drawing order, or null when the list draws no text. The size
// tests read only this one because each of their trees holds a single text.
const display::Text* firstText(const DisplayList& list) {
    for (const auto& item : list.items) {
        if (auto* t = std::get_if<display::Text>(&item)) return t;
    }
    return nullptr;
}

// Text at the test font: a character is 10 wide and a line 25 high.
TEST_F(ViewModifierAdditionsTest, LineSpacingAndShrinkingDecideTheSizeOfText) {
    const struct {
        const char* label;
        std::function<View()> tree;
        CGSize proposal;
        CGRect frame;
        double fontSize;
    } cases[] = {
        {"spacing goes between wrapped lines", [] { return text("hello world").lineSpacing(6); }, {60, 200}, rect(5, 72, 50, 56), 20},
        {"one line takes no spacing", [] { return text("hello").lineSpacing(6); }, {200, 200}, rect(75, 87.5, 50, 25), 20},
        {"three lines, two gaps", [] { return text("aa bb cc").lineSpacing(10); }, {25, 200}, rect(2.5, 52.5, 20, 95), 20},
        {"a text that fits keeps its font", [] { return text("abcde").lineLimit(1).minimumScaleFactor(0.1); }, {100, 100},
         rect(25, 37.5, 50, 25), 20},
        {"too wide for its one line: shrinks to fit the width", [] { return text("abcdefghij").lineLimit(1).minimumScaleFactor(0.1); },
         {50, 100}, rect(0, 43.75, 50, 12.5), 10},
        {"too tall for the height: shrinks to fit it", [] { return text("ab").minimumScaleFactor(0.01); }, {400, 10},
         rect(196, 0, 8, 10), 8},
        {"never below its floor", [] { return text("abcdefghij").lineLimit(1).minimumScaleFactor(0.8); }, {50, 100},
         rect(1, 40, 48, 20), 16},
    };
    // The identifier goes on outside the builder's tree so Laid can find the frame by "t"; a frame
    // that is not found reads as -1 everywhere and fails each check. Height case worked: "ab" is
    // 20 by 25 at size 20. With 10 allowed the scale is 0.4, so the font is 8, the frame 8 by 10,
    // and x (400-8)/2 = 196. The floor case stops at 0.8 × 20 = 16, 20 high, even though the
    // string still does not fit.
    for (const auto& c : cases) {
        Laid laid(c.tree().accessibilityIdentifier("t"), c.proposal);
        CGRect got = laid["t"];
        EXPECT_NEAR(got.origin.x, c.frame.origin.x, 0.05) << c.label << " " << got;
        EXPECT_NEAR(got.origin.y, c.frame.origin.y, 0.05) << c.label << " " << got;
        EXPECT_NEAR(got.size.width, c.frame.size.width, 0.05) << c.label << " " << got;
        EXPECT_NEAR(got.size.height, c.frame.size.height, 0.05) << c.label << " " << got;
        // The frame alone does not show which font was chosen, so the font size of the drawn item
        // is compared as well, with a tighter tolerance.
        auto* drawn = firstText(laid.graph().displayList());
        ASSERT_TRUE(drawn) << c.label;
        EXPECT_NEAR(drawn->font.size, c.fontSize, 0.02) << c.label;
    }
}

// The spacing must reach the display list too, not only the measured height, so that whatever
// draws the text can space its two wrapped lines.
TEST_F(ViewModifierAdditionsTest, TheDrawnTextCarriesItsLineSpacing) {
    Laid laid(text("hello world").lineSpacing(7), {60, 200});
    auto* drawn = firstText(laid.graph().displayList());
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->lineSpacing, 7);
}

// Twenty rows 40 high make 800 of content in a viewport 200 high, so an 80-point wheel move has
// room to scroll. scrollWheel must return true only while scrolling is enabled.
TEST_F(ViewModifierAdditionsTest, ADisabledScrollViewKeepsItsPlace) {
    for (bool disabled : {false, true}) {
        std::vector<View> rows;
        for (int i = 0; i < 20; ++i) rows.push_back(text("row").frame(100, 40));
        Laid laid(ScrollView(VStack(rows)).scrollDisabled(disabled), {200, 200});
        EXPECT_EQ(laid.graph().scrollWheel({100, 100}, 0, 80), !disabled) << disabled;
    }
}

// A red tap target lies under a row whose right part is a Spacer, and the press at (150, 20) is
// over that spacer, away from the text. With no content shape the spacer takes no pointer, so the
// tap falls through to the red view (one tap). With a Rectangle content shape the whole 200 by 40
// row takes the tap and the red view sees none.
TEST_F(ViewModifierAdditionsTest, AContentShapeTakesThePointerOverItsTransparentParts) {
    for (bool shaped : {false, true}) {
        int taps = 0;
        View row = HStack({text("x"), Spacer()}).frame(200, 40);
        if (shaped) row = row.contentShape(Rectangle());
        Laid laid(ZStack({Color::red().frame(200, 40).onTapGesture([&taps] { ++taps; }), row}), {200, 40});
        // Over the spacer, away from the text.
        laid.graph().mouseDown({150, 20});
        laid.graph().mouseUp({150, 20});
        EXPECT_EQ(taps, shaped ? 0 : 1) << shaped;
    }
}

// The view is centred in 200 by 200, so the circle has its centre at (100, 100) and radius 50.
// (100, 52) is 48 away and lands; (55, 55) is about 64 away and falls through. The corner arc of
// RoundedRectangle(20) is centred on (70, 70): (60, 60) is about 14 away, inside, while (51, 51)
// is about 27 away, outside. On a square frame the capsule's ends are half-circles of radius 50,
// so (52, 52) misses like the circle's corner.
TEST_F(ViewModifierAdditionsTest, AContentShapeTakesThePointerByItsShapeNotItsFrame) {
    // Over a tap target beneath, a 100 by 100 view (and the blue surface in it) with a shape
    // of its own: the pointer lands on it only inside that shape.
    const struct {
        const char* label;
        Shape shape;
        CGPoint point;  // the view spans 50...150 on both axes
        bool onShape;
    } cases[] = {
        {"circle: the centre", Circle(), {100, 100}, true},
        {"circle: near the edge, inside", Circle(), {100, 52}, true},
        {"circle: a corner passes through", Circle(), {55, 55}, false},
        {"rounded rectangle: inside the corner's arc", RoundedRectangle(20), {60, 60}, true},
        {"rounded rectangle: outside the corner's arc", RoundedRectangle(20), {51, 51}, false},
        {"rounded rectangle: along an edge", RoundedRectangle(20), {51, 100}, true},
        {"capsule: its round end cuts the corner", Capsule(), {52, 52}, false},
        {"rectangle: the whole frame", Rectangle(), {51, 51}, true},
    };
    // Each case builds a fresh tree and fresh counters. Exactly one of the shaped view and the red
    // view below must get the tap, never both.
    for (const auto& c : cases) {
        int below = 0, shaped = 0;
        View view = Color::blue().frame(100, 100).contentShape(c.shape).onTapGesture([&shaped] { ++shaped; });
        Laid laid(ZStack({Color::red().frame(200, 200).onTapGesture([&below] { ++below; }), view}), {200, 200});
        laid.graph().mouseDown(c.point);
        laid.graph().mouseUp(c.point);
        EXPECT_EQ(shaped, c.onShape ? 1 : 0) << c.label;
        EXPECT_EQ(below, c.onShape ? 0 : 1) << c.label;
    }
}

TEST_F(ViewModifierAdditionsTest, TextsAndImagesUnderAContentShapeAreHitByTheShape) {
    // A text (100 by 25) or an image (100 by 60) in the middle of a 200 by 200 tap target,
    // with a content shape; the gesture either wraps the shape or sits on a stack around it.
    // Points are offsets from the view's top-left corner.
    static auto image = NSImage::contentsOf(URL::fileURLWithPath(corvale::test::fixture("Graphics/rgba.png").string()));
    // Both kinds carry the identifier "shaped", so each case can place its point from the frame
    // that kind was actually given.
    const std::function<View()> kinds[] = {
        [] { return View(text("abcdefghij")).accessibilityIdentifier("shaped"); },
        [] { return Image(std::shared_ptr<const NSImage>(image)).resizable().frame(100, 60).accessibilityIdentifier("shaped"); },
    };
    // at() turns a case's offsets into a point in the laid frame, counting from the right or
    // bottom edge when a flag is set; rows that leave out the trailing fields are measured from
    // the top-left and expected off the shape. Capsule worked example for the 100 by 25 text: its
    // end is a half-circle of radius 12.5 centred on (12.5, 12.5), so (8, 12), 4.5 away, lands.
    // For the 100 by 60 image the radius is 30 about (30, 30), and (8, 12), about 28 away, lands
    // too.
    const struct {
        const char* label;
        Shape shape;
        CGPoint at(const CGRect& frame) const {
            return {frame.origin.x + (fromRight ? frame.size.width - dx : dx), frame.origin.y + (fromBottom ? frame.size.height - dy : dy)};
        }
        CGFloat dx, dy;
        bool fromRight = false, fromBottom = false;
        bool onShape = false;
    } cases[] = {
        {"circle: the centre", Circle(), 50, 12, false, false, true},
        {"circle: the top-left corner passes through", Circle(), 1, 1},
        {"circle: the bottom-right corner passes through", Circle(), 1, 1, true, true},
        {"circle: the left end, outside the circle", Circle(), 2, 12},
        {"capsule: the centre", Capsule(), 50, 12, false, false, true},
        {"capsule: the top-left corner passes through", Capsule(), 1, 1},
        {"capsule: the bottom-right corner passes through", Capsule(), 1, 1, true, true},
        {"capsule: inside its round end", Capsule(), 8, 12, false, false, true},
        {"rectangle: a corner is the view's", Rectangle(), 1, 1, false, false, true},
    };
    // Every case runs for both kinds and both gesture placements: on the shaped view itself, or on
    // a VStack that wraps it. In the second placement the stack's hit test has to follow the shape
    // of its child.
    for (const auto& kind : kinds) {
        for (bool aroundStack : {false, true}) {
            for (const auto& c : cases) {
                int below = 0, shaped = 0;
                auto onShaped = [&shaped] { ++shaped; };
                View view = kind().contentShape(c.shape);
                view = aroundStack ? View(VStack({view})).onTapGesture(onShaped) : view.onTapGesture(onShaped);
                Laid laid(ZStack({Color::red().frame(200, 200).onTapGesture([&below] { ++below; }), view}), {200, 200});
                const CGPoint point = c.at(laid["shaped"]);
                laid.graph().mouseDown(point);
                laid.graph().mouseUp(point);
                // The text is 25 high and the image 60, so the laid height tells which kind this
                // run uses when building the label.
                const std::string label = std::string(laid["shaped"].size.height == 25 ? "text, " : "image, ") + c.label +
                                          (aroundStack ? ", gesture on a stack around" : "");
                EXPECT_EQ(shaped, c.onShape ? 1 : 0) << label;
                EXPECT_EQ(below, c.onShape ? 0 : 1) << label;
            }
        }
    }
}

// The 80 by 40 gradient is centred in the 100 by 100 proposal, at (10, 30). Its start and end stay
// in unit coordinates, bottom (0.5, 1) and top (0.5, 0), so y grows downward. Both colours are
// compared after resolving against the light scheme.
TEST_F(ViewModifierAdditionsTest, AGradientFillsItsFrameWithItsColoursInOrder) {
    Laid laid(LinearGradient({Color::white(), Color::black()}, UnitPoint::bottom(), UnitPoint::top()).frame(80, 40), {100, 100});
    const DisplayList list = laid.graph().displayList();
    const display::FillGradient* gradient = nullptr;
    for (const auto& item : list.items) {
        if (auto* g = std::get_if<display::FillGradient>(&item)) gradient = g;
    }
    ASSERT_TRUE(gradient);
    EXPECT_EQ(gradient->rect, rect(10, 30, 80, 40));
    ASSERT_EQ(gradient->colors.size(), 2u);
    EXPECT_EQ(gradient->colors[0], Color::white().resolve(ColorScheme::light));
    EXPECT_EQ(gradient->colors[1], Color::black().resolve(ColorScheme::light));
    EXPECT_EQ(gradient->start, (CGPoint{0.5, 1}));
    EXPECT_EQ(gradient->end, (CGPoint{0.5, 0}));
}

// The stored value defaults to 3 under "test-count"; the body shows whatever value is read as
// text.
struct StoredCounter {
    AppStorage<std::int64_t> count{3, "test-count"};
    View body() const { return text(std::to_string(count.get())); }
};

// Only a write to the key the view reads may mark the graph as needing a pass: a write to
// "other-key" leaves it clean, while one to "test-count" dirties it. A layout after the change
// shows the new value, 5.
TEST_F(ViewModifierAdditionsTest, AStoredSettingIsReadAndItsChangesEvaluateTheViewAgain) {
    ViewGraph graph(StoredCounter{}, corvale::test::roundMeasurer());
    graph.layout({200, 100});
    EXPECT_EQ(corvale::test::texts(graph.displayList()), (std::vector<std::string>{"3"}));
    UserDefaults::standard().setObject(std::int64_t{9}, "other-key");
    EXPECT_FALSE(graph.needsPass());
    UserDefaults::standard().setObject(std::int64_t{5}, "test-count");
    EXPECT_TRUE(graph.needsPass());
    graph.layout({200, 100});
    EXPECT_EQ(corvale::test::texts(graph.displayList()), (std::vector<std::string>{"5"}));
    // A value of another type reads as the default.
    UserDefaults::standard().setObject(std::string("many"), "test-count");
    graph.layout({200, 100});
    EXPECT_EQ(corvale::test::texts(graph.displayList()), (std::vector<std::string>{"3"}));
}

// The reports go into a vector shared with the test, so the test can read what the view saw after
// the graph has taken the view. The button changes the value inside withAnimation, so the move to
// 1 is reported in steps.
struct Mover {
    std::shared_ptr<std::vector<double>> steps;
    State<double> value{0};
    View body() const {
        auto seen = steps;
        return VStack({text("x").onAnimatedValue({value.get()}, [seen](const std::vector<CGFloat>& v) { seen->push_back(v[0]); }),
                       Button([this] { withAnimation([this] { value.set(1); }); }, text("go")).accessibilityIdentifier("go")});
    }
};

// The clock starts at 100 s, and the first display list reports the resting 0 once. After the
// click the clock is set to 100.0 through 100.5 in 0.1 s steps, with a drawing at each. The
// reports must number at least four, rise strictly and end at exactly 1, so the animation has
// settled within half a second.
TEST_F(ViewModifierAdditionsTest, AnAnimatedValueIsReportedOnItsWayToTheNewSetting) {
    ManualClock clock;
    auto steps = std::make_shared<std::vector<double>>();
    ViewGraph graph(Mover{steps}, corvale::test::roundMeasurer());
    graph.setClock(clock.function());
    graph.layout({200, 200});
    graph.displayList();
    EXPECT_EQ(*steps, (std::vector<double>{0}));
    corvale::test::click(graph, "go");
    graph.layout({200, 200});
    for (double at : {0.0, 0.1, 0.2, 0.3, 0.4, 0.5}) {
        *clock.seconds = 100 + at;
        graph.displayList();
    }
    ASSERT_GE(steps->size(), 4u);
    EXPECT_EQ(steps->back(), 1);
    for (std::size_t i = 1; i < steps->size(); ++i) EXPECT_GT((*steps)[i], (*steps)[i - 1]);
    // Drawn again at rest: nothing new to report.
    auto count = steps->size();
    graph.displayList();
    EXPECT_EQ(steps->size(), count);
}

// formatted puts the arguments in for %@ and positional %n$@, turns %% into one percent sign and
// leaves any other directive as written. Placeholders without a matching argument become empty,
// while arguments are inserted literally and never scanned again. With no arguments at all, the
// translated pattern is returned untouched, placeholders included.
TEST_F(ViewModifierAdditionsTest, AKeyWithArgumentsPutsThemIntoItsTranslatedPattern) {
    const struct {
        const char* label;
        std::vector<std::string> arguments;
        std::string translated;
        std::string shown;
    } cases[] = {
        {"no entry: the pattern formed", {"Apps"}, "🎠 %@", "🎠 Apps"},
        {"a translation moves the value", {"Apps"}, "%@ der Marke 🎠", "Apps der Marke 🎠"},
        {"by position", {"a", "b"}, "%2$@ then %1$@", "b then a"},
        {"a percent sign stays one", {"50"}, "%@%% off", "50% off"},
        {"an argument is put in as it stands, never read as a pattern", {"%@ %1$@"}, "[%@]", "[%@ %1$@]"},
        {"more placeholders than arguments: the rest stay empty", {"x"}, "%@ %@ %9$@", "x  "},
        {"an unknown directive and a trailing sign stay as written", {"x"}, "%d %@ %", "%d x %"},
        {"a position too long to be one stays as written", {"x"}, "%12345$@", "%12345$@"},
        {"without arguments the text is the translation", {}, "%@ stays", "%@ stays"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalizedStringKey("k", c.arguments).formatted(c.translated), c.shown) << c.label;
    }
}

}  // namespace
