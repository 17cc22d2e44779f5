/*
 * Tests List: where rows land under the plain and inset styles, how a list scrolls inside its own
 * frame, and which alternate-colour stripes and separators it draws. drawn finds those by scanning
 * a graph's display list for fills of the two colours resolved in a given scheme. The expectations
 * assume text 10 wide per character and 25 high per line, row content inset 8 across and 4 along,
 * and rows at least 24 high.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "System/AppKit/NSColor.h"
#include "tests/System/UI/UITestSupport.h"
#include "tests/support/TempHome.h"

namespace {

using namespace sys;
using corvale::test::click;
using corvale::test::Laid;
using corvale::test::rect;
using corvale::test::text;

using ListTest = corvale::test::TempHome;

View tag(const View& view, const std::string& name) { return view.accessibilityIdentifier(name); }

void expectRect(const CGRect& got, const CGRect& expected, const std::string& label) {
    EXPECT_NEAR(got.origin.x, expected.origin.x, 1e-6) << label << " " << got;
    EXPECT_NEAR(got.origin.y, expected.origin.y, 1e-6) << label << " " << got;
    EXPECT_NEAR(got.size.width, expected.size.width, 1e-6) << label << " " << got;
    EXPECT_NEAR(got.size.height, expected.size.height, 1e-6) << label << " " << got;
}

// What a list drew: the rectangles filled with the alternate row colour and with the
// separator colour, in drawing order.
struct Drawn {
    std::vector<CGRect> stripes;
    std::vector<CGRect> separators;
};

// Keeps, in drawing order, the rectangles of fill items whose colour equals the resolved stripe or
// separator colour; other items and colours are skipped, so the scheme passed should be the one
// the graph was laid out in.
Drawn drawn(ViewGraph& graph, ColorScheme scheme = ColorScheme::light) {
    const RGBA stripe = Color(NSColor::alternatingContentBackgroundColors()[1]).resolve(scheme);
    const RGBA separator = Color(NSColor::separatorColor()).resolve(scheme);
    Drawn found;
    for (const auto& item : graph.displayList().items) {
        auto* fill = std::get_if<display::FillShape>(&item);
        if (fill && fill->color == stripe) found.stripes.push_back(fill->rect);
        if (fill && fill->color == separator) found.separators.push_back(fill->rect);
    }
    return found;
}

std::vector<CGFloat> tops(const std::vector<CGRect>& rects) {
    std::vector<CGFloat> found;
    for (const auto& r : rects) found.push_back(r.origin.y);
    return found;
}

// `count` rows of nothing visible but their place: each takes the desktop's row height.
View emptyRows(int count) {
    // Each clear colour is 10 high, centred in its 24-high row, so it starts 7 below the row's
    // top; the tests use that 7 to recover row indices.
    return ForEach(0, count, [](int i) { return tag(Color::clear(), "row" + std::to_string(i)); });
}

// Text at the test font: a character is 10 wide, a line 25 high; rows' content is inset by 8
// across and 4 along, and a row is at least 24 high.
TEST_F(ListTest, RowsStandTopToBottomInTheStylesInsetsAtLeastARowHigh) {
    const auto rows = [] {
        return std::vector<View>{tag(text("ab"), "text"), tag(Color::red(), "colour"),
                                 tag(Color::red().frame(std::nullopt, 50), "tall")};
    };
    // Plain at 200: "ab" sits at (8, 4) and its row is 25 + 8 = 33 high; the colour's row is the
    // 24 minimum from 33, its box at 33 + 7; the tall row is 58 from 57, box at 57 + 4; content is
    // 200 - 16 = 184 wide. Inset adds margins of 10 across and 8 at the top: (18, 12) and 200 - 20
    // - 16 = 164.
    const struct {
        const char* label;
        ListStyle style;
        CGSize size;
        std::vector<std::pair<std::string, CGRect>> frames;
    } cases[] = {
        {"plain, 200 wide: bands of 33, 24 and 58 from the top",
         ListStyle::plain(),
         {200, 300},
         {{"list", rect(0, 0, 200, 300)},
          {"text", rect(8, 4, 20, 25)},
          {"colour", rect(8, 33 + 7, 184, 10)},
          {"tall", rect(8, 57 + 4, 184, 50)}}},
        {"plain, 120 wide: the width less the row insets",
         ListStyle::plain(),
         {120, 300},
         {{"colour", rect(8, 40, 104, 10)}, {"tall", rect(8, 61, 104, 50)}}},
        {"inset, 200 wide: inside margins of 10 across and 8 at the top",
         ListStyle::inset(),
         {200, 300},
         {{"text", rect(18, 12, 20, 25)}, {"colour", rect(18, 8 + 33 + 7, 164, 10)}, {"tall", rect(18, 8 + 57 + 4, 164, 50)}}},
        {"inset with stripes: the same places",
         ListStyle::inset(true),
         {120, 300},
         {{"text", rect(18, 12, 20, 25)}, {"colour", rect(18, 48, 84, 10)}, {"tall", rect(18, 69, 84, 50)}}},
        {"40 wide: rows are offered what the insets leave",
         ListStyle::plain(),
         {40, 300},
         {{"text", rect(8, 4, 20, 25)}, {"colour", rect(8, 40, 24, 10)}}},
    };
    for (const auto& c : cases) {
        Laid laid(tag(List(rows()), "list").listStyle(c.style), c.size);
        for (const auto& [name, expected] : c.frames) expectRect(laid[name], expected, std::string(c.label) + " / " + name);
    }
}

TEST_F(ListTest, AListTakesTheWholeProposalAndScrollsItsRows) {
    // 20 rows of 24 in a list 100 high: the rows scroll, the list keeps its frame.
    Laid laid(VStack({tag(text("title"), "title"), tag(List({emptyRows(20)}), "list")}), {200, 200});
    // The title takes 25 and the spacing 8, so the list starts at 33 and keeps the remaining 167
    // however many rows it holds.
    expectRect(laid["list"], rect(0, 25 + 8, 200, 200 - 33), "list");
    expectRect(laid["row0"], rect(8, 33 + 7, 184, 10), "first row");
    auto& graph = laid.graph();
    // Two rows of 24 is 48, so after the next layout row2 stands where row0 stood.
    EXPECT_TRUE(graph.scrollWheel({100, 100}, 0, 48));
    graph.layout({200, 200});
    expectRect(laid["row2"], rect(8, 33 + 7, 184, 10), "two rows further");
    // An oversized scroll stops at the end: the last row's 10-high box plus the 7 below it ends at
    // 200.
    EXPECT_TRUE(graph.scrollWheel({100, 100}, 0, 1e6));
    graph.layout({200, 200});
    EXPECT_NEAR(laid["row19"].origin.y + 10 + 7, 200, 1e-6) << "the last row ends at the bottom";
}

// When the style alternates, stripes lie under rows 1, 3 and so on and no separators are drawn;
// otherwise each pair of neighbouring rows gets one separator, so five rows give four. Under the
// inset top margin of 8, rows 1 and 3 start at 8 + 24 and 8 + 72; stripes span 200 - 2 × 10 = 180.
TEST_F(ListTest, EveryOtherRowLiesOnTheAlternateColourAndStripesReplaceSeparators) {
    const struct {
        int rows;
        ListStyle style;
        std::vector<CGFloat> stripeTops;
        std::size_t separators;
    } cases[] = {
        {0, ListStyle::inset(true), {}, 0},
        {1, ListStyle::inset(true), {}, 0},
        {2, ListStyle::inset(true), {8 + 24}, 0},
        {5, ListStyle::inset(true), {8 + 24, 8 + 72}, 0},
        {5, ListStyle::inset(), {}, 4},
        {5, ListStyle::plain(), {}, 4},
        {1, ListStyle::plain(), {}, 0},
    };
    for (const auto& c : cases) {
        const std::string label = std::to_string(c.rows) + " rows, inset " +
                                  std::to_string(c.style.kind == ListStyle::Kind::inset) + ", alternating " +
                                  std::to_string(c.style.alternatesRowBackgrounds);
        Laid laid(List({emptyRows(c.rows)}).listStyle(c.style), {200, 300});
        Drawn d = drawn(laid.graph());
        EXPECT_EQ(tops(d.stripes), c.stripeTops) << label;
        for (const auto& stripe : d.stripes) {
            EXPECT_EQ(stripe.origin.x, 10) << label << ": inside the list's margin";
            EXPECT_EQ(stripe.size.width, 180) << label;
            EXPECT_EQ(stripe.size.height, 24) << label << ": the whole row";
        }
        EXPECT_EQ(d.separators.size(), c.separators) << label;
        // A separator runs along the bottom of a row, as wide as the row's content.
        if (!d.separators.empty()) {
            const CGFloat margin = c.style.kind == ListStyle::Kind::inset ? 10 : 0;
            // The first separator is the last point of the first row, 1 high: inset at (10 + 8, 8
            // + 23) and 200 - 20 - 16 = 164 wide; plain at (8, 23) and 184 wide.
            expectRect(d.separators.front(), rect(margin + 8, margin ? 8 + 23 : 23, 200 - 2 * margin - 16, 1), label);
        }
    }
}

TEST_F(ListTest, TheStripesFollowTheDarkScheme) {
    ViewGraph graph(List({emptyRows(2)}).listStyle(ListStyle::inset(true)), corvale::test::roundMeasurer());
    EnvironmentValues dark;
    dark.colorScheme = ColorScheme::dark;
    // Set before the first layout, so the stripe is drawn already in the dark colour, which drawn
    // is then told to look for.
    graph.setEnvironment(dark);
    graph.layout({200, 100});
    EXPECT_EQ(drawn(graph, ColorScheme::dark).stripes.size(), 1u);
    // The two resolutions differ, so finding the stripe in the dark colour shows the dark scheme
    // reached it.
    EXPECT_NE(Color(NSColor::alternatingContentBackgroundColors()[1]).resolve(ColorScheme::dark),
              Color(NSColor::alternatingContentBackgroundColors()[1]).resolve(ColorScheme::light));
}

// Rows from state: ids added at the end and removed from the front by two buttons.
struct Names {
    State<std::vector<int>> ids{std::vector<int>{1, 2, 3}};

    View body() const {
        return VStack(HorizontalAlignment::center, 0,
                      {HStack({Button([this] {
                                   auto next = *ids;
                                   // Appends one past the last id, or 1 when empty, so ids stay
                                   // unique and increasing.
                                   next.push_back(next.empty() ? 1 : next.back() + 1);
                                   ids.set(next);
                               }, text("add")).accessibilityIdentifier("add"),
                               Button([this] {
                                   auto next = *ids;
                                   if (!next.empty()) next.erase(next.begin());
                                   ids.set(next);
                               }, text("drop")).accessibilityIdentifier("drop")}),
                       List(*ids, [](int id) { return id; },
                            [](int id) { return tag(Color::clear(), "id" + std::to_string(id)); })
                           .listStyle(ListStyle::inset(true))
                           .accessibilityIdentifier("list")});
    }
};

TEST_F(ListTest, StripesFollowTheRowsWhenRowsAreInsertedAndRemoved) {
    ViewGraph graph(Names{}, corvale::test::roundMeasurer());
    graph.layout({200, 300});
    // Row 0's top: the list's origin plus the inset style's top margin of 8.
    const CGFloat top = graph.frame("list")->origin.y + 8;
    auto stripeRows = [&] {
        std::vector<int> rows;
        // Each stripe's distance below row 0, in 24-high steps, is its row index.
        for (const auto& stripe : drawn(graph).stripes) rows.push_back(static_cast<int>((stripe.origin.y - top) / 24));
        return rows;
    };
    // A row's index from its clear box, which sits 7 below the row's top.
    auto rowOf = [&](int id) { return static_cast<int>((graph.frame("id" + std::to_string(id))->origin.y - 7 - top) / 24); };
    EXPECT_EQ(stripeRows(), (std::vector<int>{1}));
    EXPECT_EQ(rowOf(2), 1);

    click(graph, "add");
    graph.layout({200, 300});
    EXPECT_EQ(stripeRows(), (std::vector<int>{1, 3})) << "four rows";
    EXPECT_EQ(rowOf(4), 3);

    click(graph, "drop");
    graph.layout({200, 300});
    EXPECT_EQ(stripeRows(), (std::vector<int>{1})) << "three rows again, the first gone";
    EXPECT_EQ(rowOf(2), 0) << "the second row moved up onto the list's own background";
    EXPECT_EQ(rowOf(3), 1);

    // Three more drops empty the list: no stripes remain, and the view for id4 has no frame.
    for (int i = 0; i < 3; ++i) {
        click(graph, "drop");
        graph.layout({200, 300});
    }
    EXPECT_TRUE(stripeRows().empty());
    EXPECT_FALSE(graph.frame("id4"));
}

// A list takes the style of the nearest listStyle above it, through Group and HStack alike. Two
// rows draw one separator when plain or one stripe when striped, so the counts are 0 and 2, 2 and
// 0, or one of each when only one list is made plain; inset applied inside plain stays in force.
TEST_F(ListTest, TheClosestListStyleWinsAndReachesListsAnywhereBelow) {
    const auto twoLists = [] {
        return VStack({Group({List({emptyRows(2)})}), HStack({List({emptyRows(2)})})});
    };
    const struct {
        const char* label;
        std::function<View()> tree;
        std::size_t stripes;
        std::size_t separators;
    } cases[] = {
        {"no style: plain", twoLists, 0, 2},
        {"inset with stripes around both lists", [&] { return twoLists().listStyle(ListStyle::inset(true)); }, 2, 0},
        {"a closer plain style wins",
         [] {
             return VStack({List({emptyRows(2)}).listStyle(ListStyle::plain()), List({emptyRows(2)})})
                 .listStyle(ListStyle::inset(true));
         },
         1, 1},
        {"a farther style loses", [&] { return twoLists().listStyle(ListStyle::inset(true)).listStyle(ListStyle::plain()); }, 2, 0},
    };
    for (const auto& c : cases) {
        Laid laid(c.tree(), {200, 400});
        Drawn d = drawn(laid.graph());
        EXPECT_EQ(d.stripes.size(), c.stripes) << c.label;
        EXPECT_EQ(d.separators.size(), c.separators) << c.label;
    }
}

}  // namespace
