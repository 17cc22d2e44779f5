#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CorvaleKit/foundation/KitDefaults.h"
#include "CorvaleKit/interface/EdgeBorder.h"
#include "CorvaleKit/interface/FitSystemFont.h"
#include "CorvaleKit/interface/LayoutModifiers.h"
#include "CorvaleKit/interface/ViewExt.h"
#include "System/AppKit/NSCursor.h"
#include "tests/CorvaleKit/KitFixture.h"
#include "tests/CorvaleKit/interface/InterfaceTestSupport.h"

namespace {

using namespace sys;
using corvale::test::Laid;
using corvale::test::rect;
using corvale::test::text;

using ViewModifiersTest = corvale::test::KitFixture;

// Compares each of the four components within 0.01 and prints the frame actually got on failure.
void expectFrame(const CGRect& got, const CGRect& expected, const std::string& label) {
    EXPECT_NEAR(got.origin.x, expected.origin.x, 0.01) << label << " " << got;
    EXPECT_NEAR(got.origin.y, expected.origin.y, 0.01) << label << " " << got;
    EXPECT_NEAR(got.size.width, expected.size.width, 0.01) << label << " " << got;
    EXPECT_NEAR(got.size.height, expected.size.height, 0.01) << label << " " << got;
}

template <class T>
std::vector<T> itemsOf(const DisplayList& list) {
    std::vector<T> found;
    for (const auto& item : list.items) {
        if (auto* t = std::get_if<T>(&item)) found.push_back(*t);
    }
    return found;
}

// Text at the test font: a character is 10 wide and a line 25 high.
TEST_F(ViewModifiersTest, TextLayoutModifiersAndContainersTakeTheirSize) {
    // Twelve one-letter words. At width 10 the first cases put one word on a line, and at width 30
    // ("a b") two words.
    const std::string twelveWords = "a b c d e f g h i j k l";
    const struct {
        const char* label;
        std::function<View()> tree;
        // Each case lays out at its proposal; a view smaller than the proposal is centred in it.
        CGSize proposal;
        // With limit 0 the cap is 10 lines: 250 plus 9 gaps of 4 is 286. With 3 lines it is 75
        // plus 8, 83. Fixed width 30 gives 6 lines plus 5 gaps of 2, 160, at x (400-30)/2 = 185.
        // Padding 12 makes 54 by 44 at 73, 78. The fitted font fills 300 by 80 at y 160. The form
        // label is "label" (50), the spacing 8 and the 20-wide view: 78 at x 61.
        CGRect frame;
    } cases[] = {
        {"no limit given: at most 10 lines", [&] { return corvale::sysMultiLines(text(twelveWords), 0, 4); }, {10, 1000},
         rect(0, 500 - (250 + 36) / 2.0, 10, 250 + 36)},
        {"3 lines at most", [&] { return corvale::sysMultiLines(text(twelveWords), 3, 4); }, {10, 1000}, rect(0, 500 - 41.5, 10, 83)},
        {"fixed width wraps without a limit and grows", [&] { return corvale::sysMultiLinesFixedWidth(text(twelveWords), 30, 2); },
         {400, 1000}, rect(185, 500 - (150 + 10) / 2.0, 30, 150 + 10)},
        {"fixed width keeps a short text at its width", [&] { return corvale::sysMultiLinesFixedWidth(text("ab"), 90, 2); },
         {400, 400}, rect(155, 187.5, 90, 25)},
        {"round container: padded content", [] { return corvale::sysRoundContainer(text("abc").frame(30, 20), 12, true); },
         {200, 200}, rect(73, 78, 54, 44)},
        {"round container without padding", [] { return corvale::sysRoundContainer(text("abc").frame(30, 20), 0, false); },
         {200, 200}, rect(85, 90, 30, 20)},
        {"fitted font: the whole width, exactly the height", [] { return corvale::fitSystemFont(text("hi"), 1, 80); }, {300, 400},
         rect(0, 160, 300, 80)},
        {"form label: label then the view", [] { return corvale::formLabel(text("ab").frame(20, 25), text("label")); }, {200, 100},
         rect(61, 37.5, 78, 25)},
    };
    for (const auto& c : cases) {
        Laid laid(c.tree().accessibilityIdentifier("v"), c.proposal);
        expectFrame(laid["v"], c.frame, c.label);
    }
}

TEST_F(ViewModifiersTest, FormLabelsLineTheirControlsUpInALeadingStack) {
    // Labels of 2, 4 and 1 letters (10 points each) before controls of different widths.
    Laid laid(VStack(HorizontalAlignment::leading, 0,
                     {corvale::formLabel(Color::red().frame(30, 10).accessibilityIdentifier("c1"), text("ab")),
                      corvale::formLabel(Color::red().frame(60, 10).accessibilityIdentifier("c2"), text("abcd")),
                      corvale::formLabel(Color::red().frame(10, 10).accessibilityIdentifier("c3"), text("a"))}),
              {300, 200});
    // Every control starts at the same x, the one of the row with the widest label.
    const CGFloat edge = laid["c2"].origin.x;
    EXPECT_NEAR(laid["c1"].origin.x, edge, 1e-6);
    EXPECT_NEAR(laid["c3"].origin.x, edge, 1e-6);
    // The widest label starts the stack: 40 points of label and the default spacing of 8.
    EXPECT_NEAR(edge - 48, (300 - (48 + 60)) / 2.0, 1e-6);
}

// Sizes: the height bound is height/1.25, so 50 gives 40, and "a" in a huge box stops at 500.
// Eighteen characters at half the size each fill 180 at size 20. "one two" on two lines needs 3
// characters, 1.5 times the size, in 70.
TEST_F(ViewModifiersTest, AFittedFontTakesTheLargestSizeThatFitsAndStaysCentred) {
    const struct {
        const char* label;
        std::string text;
        int lines;
        CGSize box;
        double size;  // font size drawn
    } cases[] = {
        // Height bound: a line is 1.25 times the size.
        {"a short word in a tall box: up to 500 points", "a", 1, {10000, 10000}, 500},
        {"a short word: as tall as the box", "ab", 1, {1000, 50}, 40},
        {"a long sentence on one line: as wide as the box", "one two three four", 1, {180, 400}, 20},
        {"two lines allowed: a word a line", "one two", 2, {70, 400}, 70 / 1.5},
    };
    for (const auto& c : cases) {
        Laid laid(corvale::fitSystemFont(Text(c.text).accessibilityIdentifier("t"), c.lines, c.box.height), c.box);
        auto texts = itemsOf<display::Text>(laid.graph().displayList());
        ASSERT_EQ(texts.size(), 1u) << c.label;
        EXPECT_NEAR(texts[0].font.size, c.size, c.size * 0.01) << c.label;
        CGRect frame = laid["t"];
        // The text stays centred in the box within half a point on both axes.
        EXPECT_NEAR(frame.origin.x + frame.size.width / 2, c.box.width / 2, 0.5) << c.label;
        EXPECT_NEAR(frame.origin.y + frame.size.height / 2, c.box.height / 2, 0.5) << c.label;
    }
}

TEST_F(ViewModifiersTest, TheRoundContainerDrawsBackgroundClipAndTheKitsBorder) {
    // The setting is changed before each layout. Each layout has one border stroke, 1 wide with a
    // continuous corner radius of 10, plus a clip and a background fill.
    for (bool light : {false, true}) {
        corvale::KitDefaults::color_scheme_light().set(light);
        Laid laid(corvale::sysRoundContainer(text("abc"), 0, false), {200, 200});
        auto list = laid.graph().displayList();
        auto strokes = itemsOf<display::StrokeShape>(list);
        ASSERT_EQ(strokes.size(), 1u);
        EXPECT_EQ(strokes[0].style.lineWidth, 1);
        EXPECT_EQ(strokes[0].shape.cornerRadius, 10);
        EXPECT_EQ(strokes[0].shape.style, RoundedCornerStyle::continuous);
        // The side follows the kit setting, not the system appearance.
        const RGBA expected = light ? RGBA{0, 0, 0, 0.1} : RGBA{1, 1, 1, 0.1};
        EXPECT_NEAR(strokes[0].color.red, expected.red, 0.01) << light;
        EXPECT_NEAR(strokes[0].color.alpha, expected.alpha, 0.01) << light;
        EXPECT_FALSE(itemsOf<display::BeginClip>(list).empty());
        EXPECT_FALSE(itemsOf<display::FillShape>(list).empty());
    }
}

TEST_F(ViewModifiersTest, ConditionalTransformsApplyAsTheirConditionsSay) {
    int called = 0;
    // Counts calls and tags its result, so a case shows both whether the transform ran and whether
    // its output was used.
    corvale::ViewTransform mark = [&called](View v) {
        ++called;
        return v.accessibilityIdentifier("marked");
    };
    // True when the laid-out view has a frame under "marked".
    auto marked = [](const View& v) { return Laid(v, {100, 100})["marked"].size.width >= 0; };
    const View base = text("x");
    // Cases: iOS is false on this platform, and ifSystemAtLeast applies only when the given system
    // (14) reaches the required version. When a transform is not applied, mark is never called and
    // the result shares base's node.
    const struct {
        const char* label;
        std::function<View()> apply;
        bool applied;
    } cases[] = {
        {"if true", [&] { return corvale::if_(base, true, mark); }, true},
        {"if false", [&] { return corvale::if_(base, false, mark); }, false},
        {"if always", [&] { return corvale::if_(base, mark); }, true},
        {"ifv", [&] { return corvale::ifv(base, mark); }, true},
        {"macOS", [&] { return corvale::macOS(base, mark); }, true},
        {"iOS", [&] { return corvale::iOS(base, mark); }, false},
        {"ifMacOS15 on this framework", [&] { return corvale::ifMacOS15(base, mark); }, true},
        {"15 asked of a system at 14", [&] { return corvale::ifSystemAtLeast(base, 15, mark, 14); }, false},
        {"13 asked of a system at 14", [&] { return corvale::ifSystemAtLeast(base, 13, mark, 14); }, true},
    };
    for (const auto& c : cases) {
        called = 0;
        View result = c.apply();
        EXPECT_EQ(called, c.applied ? 1 : 0) << c.label;
        EXPECT_EQ(marked(result), c.applied) << c.label;
        if (!c.applied) {
            EXPECT_EQ(result.node(), base.node()) << c.label << ": the view itself";
        }
    }
    // With a false condition, ifElse applies the second transform.
    EXPECT_TRUE(marked(corvale::ifElse(base, false, [](View v) { return v; }, mark)));
}

TEST_F(ViewModifiersTest, DecorationsDrawWhatTheySay) {
    {
        // Glow with 9 draws three layers, each with a shadow of radius 3 at zero offset.
        Laid laid(corvale::glow(text("x"), Color::red(), 9), {100, 100});
        auto layers = itemsOf<display::BeginLayer>(laid.graph().displayList());
        ASSERT_EQ(layers.size(), 3u);
        for (const auto& layer : layers) {
            ASSERT_TRUE(layer.shadow);
            EXPECT_EQ(layer.shadow->radius, 3);
            EXPECT_EQ(layer.shadow->x, 0);
            EXPECT_EQ(layer.shadow->y, 0);
        }
    }
    {
        // A white background gradient uses white for every stop and runs from the unit point (0,0)
        // to (1,1).
        Laid laid(corvale::backgroundLinearGradient(text("x").frame(50, 30), NSColor::white()), {100, 100});
        auto gradients = itemsOf<display::FillGradient>(laid.graph().displayList());
        ASSERT_EQ(gradients.size(), 1u);
        for (const auto& c : gradients[0].colors) EXPECT_EQ(c, (RGBA{1, 1, 1, 1}));
        EXPECT_EQ(gradients[0].start, (CGPoint{0, 0}));
        EXPECT_EQ(gradients[0].end, (CGPoint{1, 1}));
    }
    {
        auto red = corvale::Color::sRGB(0.5, 0, 0);
        // The V2 gradient starts at the given colour and ends at a second one with red near 0.56
        // and green near 0.12.
        Laid laid(corvale::backgroundLinearGradientV2(text("x"), red), {100, 100});
        auto gradients = itemsOf<display::FillGradient>(laid.graph().displayList());
        ASSERT_EQ(gradients.size(), 1u);
        EXPECT_NEAR(gradients[0].colors[0].red, 0.5, 0.01);
        EXPECT_NEAR(gradients[0].colors[1].red, 0.56, 0.01);
        EXPECT_NEAR(gradients[0].colors[1].green, 0.12, 0.01);
    }
    {
        // One fill of corner radius 6 behind the 10 by 25 text, centred in 100 by 100 at (45,
        // 37.5).
        Laid laid(corvale::sysRoundBG(text("x"), 6, Color::blue()), {100, 100});
        auto fills = itemsOf<display::FillShape>(laid.graph().displayList());
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0].shape.cornerRadius, 6);
        EXPECT_EQ(fills[0].rect, rect(45, 37.5, 10, 25));
    }
}

// Lists inside the receiver, however deep, stripe every other row; a closer style wins.
TEST_F(ViewModifiersTest, AlternatingListBackgroundsReachTheListsInside) {
    // The stripe colour is the second alternating background colour, resolved in the light scheme,
    // and fills are matched by it.
    const RGBA stripe = Color(NSColor::alternatingContentBackgroundColors()[1]).resolve(ColorScheme::light);
    const auto rows = [](int count) { return ForEach(0, count, [](int) { return Color::clear(); }); };
    const struct {
        const char* label;
        std::function<View()> tree;
        // The 200-high list is centred at y 100, and its inset adds 8; rows 24 high put rows 1 and
        // 3 at 132 and 180. A plain style set closer in keeps the rows unstriped, and without the
        // modifier there are no stripes.
        std::vector<CGFloat> stripeTops;
    } cases[] = {
        {"a list of five, inset: rows 1 and 3",
         [&] { return corvale::alternatesListBackground(VStack({List({rows(5)}).frame(std::nullopt, 200)})); },
         {100 + 8 + 24, 100 + 8 + 72}},
        {"a plain list closer in keeps its plain rows",
         [&] { return corvale::alternatesListBackground(List({rows(5)}).listStyle(ListStyle::plain()).frame(std::nullopt, 200)); },
         {}},
        {"without the modifier: no stripes", [&] { return List({rows(5)}).frame(std::nullopt, 200); }, {}},
    };
    for (const auto& c : cases) {
        Laid laid(c.tree(), {200, 400});
        std::vector<CGFloat> tops;
        for (const auto& fill : itemsOf<display::FillShape>(laid.graph().displayList())) {
            if (fill.color == stripe) {
                tops.push_back(fill.rect.origin.y);
                // Each stripe spans 180 of the 200 width, starting at x 10.
                EXPECT_EQ(fill.rect, rect(10, fill.rect.origin.y, 180, 24)) << c.label << ": inside the inset margins";
            }
        }
        EXPECT_EQ(tops, c.stripeTops) << c.label;
    }
}

TEST_F(ViewModifiersTest, EdgeBordersAreBarsInsideTheRectangle) {
    // Bars lie inside the box: bottom at 20+50-2 = 68, trailing at 10+100-4 = 106. With width 40,
    // top and bottom overlap between 30 and 60. Repeated edges give repeated bars.
    const CGRect box = rect(10, 20, 100, 50);
    const struct {
        const char* label;
        std::vector<Edge::Value> edges;
        CGFloat width;
        std::vector<CGRect> bars;
    } cases[] = {
        {"none", {}, 2, {}},
        {"top", {Edge::top}, 2, {rect(10, 20, 100, 2)}},
        {"leading", {Edge::leading}, 3, {rect(10, 20, 3, 50)}},
        {"bottom", {Edge::bottom}, 2, {rect(10, 68, 100, 2)}},
        {"trailing", {Edge::trailing}, 4, {rect(106, 20, 4, 50)}},
        {"repeated edges are drawn again", {Edge::top, Edge::top}, 1, {rect(10, 20, 100, 1), rect(10, 20, 100, 1)}},
        {"wider than half: opposite bars overlap", {Edge::top, Edge::bottom}, 40, {rect(10, 20, 100, 40), rect(10, 30, 100, 40)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ((corvale::EdgeBorder{c.width, c.edges}.path(box)), c.bars) << c.label;
    }
    // The border helper draws, among visible fills, leading, trailing, top and bottom bars of
    // width 2 in that order.
    Laid laid(corvale::border(Color::clear().frame(60, 40), 2, Color::red()), {60, 40});
    auto fills = itemsOf<display::FillShape>(laid.graph().displayList());
    std::vector<CGRect> drawn;
    for (const auto& f : fills) {
        if (f.color.alpha > 0) drawn.push_back(f.rect);
    }
    const std::vector<CGRect> expected{rect(0, 0, 2, 40), rect(58, 0, 2, 40), rect(0, 0, 60, 2), rect(0, 38, 60, 2)};
    EXPECT_EQ(drawn, expected);
}

TEST_F(ViewModifiersTest, TheHoverCursorLeavesTheStackAsItWas) {
    auto before = NSCursor::current();
    Laid laid(corvale::cursor(text("x").frame(50, 50), NSCursor::pointingHand()), {100, 100});
    auto& graph = laid.graph();
    graph.displayList();
    // The 50 by 50 view is centred, covering 25 to 75, so (50,50), (55,45) and (60,60) are inside
    // and (99,99) is outside.
    graph.mouseMoved(CGPoint{50, 50});
    EXPECT_EQ(NSCursor::current()->name(), NSCursor::pointingHand()->name());
    graph.mouseMoved(CGPoint{55, 45});
    graph.mouseMoved(CGPoint{60, 60});
    graph.mouseMoved(CGPoint{99, 99});
    EXPECT_EQ(NSCursor::current()->name(), before->name());
    graph.mouseMoved(CGPoint{50, 50});
    // The pointer leaving the graph (nullopt) also restores the cursor that was current before.
    graph.mouseMoved(std::nullopt);
    EXPECT_EQ(NSCursor::current()->name(), before->name());
}

TEST_F(ViewModifiersTest, TheDebugOverlayPrintsItsFrameAtEachLayout) {
    // Each layout prints a 50-dash rule, then the frame and a blank line.
    const std::string rule = std::string(50, '-') + "\n";
    auto endsWith = [](const std::string& text, const std::string& end) {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    };
    testing::internal::CaptureStdout();
    Laid laid(corvale::overlayDebug(text("abc")), {100, 100});
    std::string first = testing::internal::GetCapturedStdout();
    // "abc" lays out at 30 by 25; after replacing the root with "abcd", the next layout prints 40.
    EXPECT_TRUE(endsWith(first, rule + "(0, 0, 30, 25)\n\n")) << first;
    testing::internal::CaptureStdout();
    laid.graph().setRootView(corvale::overlayDebug(text("abcd")));
    laid.graph().layout({100, 100});
    std::string second = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(endsWith(second, rule + "(0, 0, 40, 25)\n\n")) << second;
}

TEST_F(ViewModifiersTest, FixedFontsAndAnEasyClick) {
    const std::function<View(const View&)> fonts[] = {corvale::f10, corvale::f11, corvale::f12, corvale::f13,
                                                       corvale::f14, corvale::f15, corvale::f16};
    // f10 to f16 set font sizes 10 to 16, in array order.
    for (int i = 0; i < 7; ++i) {
        Laid laid(fonts[i](Text("x")), {100, 100});
        auto texts = itemsOf<display::Text>(laid.graph().displayList());
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].font.size, 10 + i);
    }
    // A tapped row (its text is 10 by 25 at the left, the rest a spacer) over a tap target: with
    // easyClick its transparent parts and corners take the click, without it only the text does.
    const struct {
        const char* label;
        bool easy;
        CGPoint point;
        bool onRow;
    } cases[] = {
        {"easy: the empty middle", true, {80, 15}, true},
        {"easy: the top-left corner", true, {0.5, 0.5}, true},
        {"easy: the bottom-right corner", true, {99.5, 29.5}, true},
        {"plain: the text", false, {5, 15}, true},
        {"plain: the empty middle passes through", false, {80, 15}, false},
        {"plain: the bottom-right corner passes through", false, {99.5, 29.5}, false},
    };
    // A red tap target lies under the row. Exactly one of the two counters must count each click,
    // so a click that misses the row must reach the target below.
    for (const auto& c : cases) {
        int below = 0, row = 0;
        View shown = HStack({text("x"), Spacer()}).frame(100, 30);
        if (c.easy) shown = corvale::easyClick(shown);
        Laid laid(ZStack({Color::red().frame(100, 30).onTapGesture([&below] { ++below; }),
                          shown.onTapGesture([&row] { ++row; })}),
                  {100, 30});
        laid.graph().mouseDown(c.point);
        laid.graph().mouseUp(c.point);
        EXPECT_EQ(row, c.onRow ? 1 : 0) << c.label;
        EXPECT_EQ(below, c.onRow ? 0 : 1) << c.label;
    }
}

}  // namespace
