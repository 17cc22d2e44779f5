#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "System/AppKit/NSImage.h"
#include "System/Foundation/URL.h"
#include "System/UI/AlignmentGuide.h"
#include "tests/System/UI/UITestSupport.h"
#include "tests/support/TempHome.h"

namespace {

using namespace sys;
using corvale::test::Laid;
using corvale::test::rect;
using corvale::test::text;

// Used as a maximum width, so that a frame takes all the width it is proposed.
constexpr CGFloat inf = std::numeric_limits<CGFloat>::infinity();

// A tagged view: its frame is read back under the tag.
View tag(const View& view, const std::string& name) { return view.accessibilityIdentifier(name); }

// The fixture picture: 24 by 16 pixels (points).
Image picture() {
    // Function-local static: the fixture file is read on the first call only, and every later call
    // wraps that same image.
    static auto image = NSImage::contentsOf(URL::fileURLWithPath(corvale::test::fixture("Graphics/rgba.png").string()));
    return Image(std::shared_ptr<const NSImage>(image));
}

// One row: a tree, the size the root is proposed, and the frames expected (root coordinates;
// the root is centred in the proposal).
struct Case {
    const char* label;
    // A factory rather than a view, so each run of check builds the tree anew.
    std::function<View()> tree;
    // The size offered to the root; the root is centred in it, so a root larger than the proposal
    // gets a negative origin.
    CGSize proposal;
    std::vector<std::pair<std::string, CGRect>> frames;
};

// Lays each case out once and compares every listed frame component by component; a failure names
// the case and the tag and prints the whole rectangle read back.
void check(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        Laid laid(c.tree(), c.proposal);
        for (const auto& [name, expected] : c.frames) {
            CGRect got = laid[name];
            EXPECT_NEAR(got.origin.x, expected.origin.x, 1e-6) << c.label << " / " << name << " " << got;
            EXPECT_NEAR(got.origin.y, expected.origin.y, 1e-6) << c.label << " / " << name << " " << got;
            EXPECT_NEAR(got.size.width, expected.size.width, 1e-6) << c.label << " / " << name << " " << got;
            EXPECT_NEAR(got.size.height, expected.size.height, 1e-6) << c.label << " / " << name << " " << got;
        }
    }
}

using LayoutTest = corvale::test::TempHome;

// Text: "hello" is 50 by 25, centred in 200 by 100 at ((200 - 50) / 2, (100 - 25) / 2) = (75,
// 37.5). "hello world" at 60 wide breaks into two lines of five, 50 by 50; "abcdefgh" at 30 breaks
// inside the word into lines of 3, 3 and 2 characters, 30 by 75. An empty text keeps one 25-high
// line with no width.
TEST_F(LayoutTest, LeavesChooseTheirSize) {
    // The plain picture stays 24 by 16 in a 10 by 10 proposal, so its origin is (-7, -3). Its 3:2
    // ratio fitted into 150 square gives 150 by 100; filled, 225 by 150 from -37.5; at a width of
    // 300 alone, 300 by 200. A colour under fixedSize falls back to 10 by 10, at (30, 10) in 70 by
    // 30.
    check({
        {"text fits on one line", [] { return tag(text("hello"), "t"); }, {200, 100}, {{"t", rect(75, 37.5, 50, 25)}}},
        {"text wraps at a word to the width", [] { return tag(text("hello world"), "t"); }, {60, 100},
         {{"t", rect(5, 25, 50, 50)}}},
        {"a word wider than the width breaks", [] { return tag(text("abcdefgh"), "t"); }, {30, 100},
         {{"t", rect(0, 12.5, 30, 75)}}},
        {"line limit keeps the lines it allows, the last cut with an ellipsis", [] { return tag(text("one two three").lineLimit(1), "t"); }, {50, 100},
         {{"t", rect(5, 37.5, 40, 25)}}},
        {"an empty text is one blank line", [] { return tag(text(""), "t"); }, {100, 100}, {{"t", rect(50, 37.5, 0, 25)}}},
        {"image: natural size whatever is proposed", [] { return tag(picture(), "i"); }, {10, 10},
         {{"i", rect(-7, -3, 24, 16)}}},
        {"resizable image: the proposal", [] { return tag(picture().resizable(), "i"); }, {100, 50},
         {{"i", rect(0, 0, 100, 50)}}},
        {"resizable, fit: largest of its ratio inside", [] { return tag(picture().resizable().aspectRatio(ContentMode::fit), "i"); },
         {150, 150}, {{"i", rect(0, 25, 150, 100)}}},
        {"resizable, fill: smallest of its ratio covering", [] { return tag(picture().resizable().aspectRatio(ContentMode::fill), "i"); },
         {150, 150}, {{"i", rect(-37.5, 0, 225, 150)}}},
        {"resizable, fit to a width alone", [] { return tag(picture().resizable().aspectRatio(ContentMode::fit).frame(300, std::nullopt), "i"); },
         {400, 400}, {{"i", rect(50, 100, 300, 200)}}},
        {"colour: the whole proposal", [] { return tag(Color::red(), "c"); }, {70, 30}, {{"c", rect(0, 0, 70, 30)}}},
        {"colour: an unspecified dimension is 10", [] { return tag(Color::red(), "c").fixedSize(); }, {70, 30},
         {{"c", rect(30, 10, 10, 10)}}},
        {"shape: the whole proposal", [] { return tag(RoundedRectangle(4).fill(Color::blue()), "s"); }, {20, 40},
         {{"s", rect(0, 0, 20, 40)}}},
    });
}

// Along a horizontal stack "ab" is 20 wide and the default spacing 8 puts the spacer at 28, taking
// 200 - 28 = 172 with no height; vertically it starts at 25 + 8 = 33 and takes 167.
TEST_F(LayoutTest, SpacersTakeWhatTheirStackOffers) {
    // With nothing proposed along the axis a spacer shrinks to its minimum: under fixedSize the
    // row is 100 + 8 + 8 = 116, centred in 300 at 92; Spacer(30) is 30 wide at 135. In a scroll
    // view the spacer is 8, so "u" starts at 33 + 8 + 8 = 49.
    check({
        {"along a horizontal stack: what remains", [] { return HStack({tag(text("ab"), "t"), tag(Spacer(), "s")}); },
         {200, 100}, {{"t", rect(0, 37.5, 20, 25)}, {"s", rect(28, 50, 172, 0)}}},
        {"along a vertical stack: what remains", [] { return VStack({tag(text("ab"), "t"), tag(Spacer(), "s")}); },
         {100, 200}, {{"t", rect(40, 0, 20, 25)}, {"s", rect(50, 33, 0, 167)}}},
        {"at least its minimum, 8 by default",
         [] { return HStack({tag(text("abcdefghij"), "t"), tag(Spacer(), "s")}).fixedSize(); }, {300, 100},
         {{"t", rect(92, 37.5, 100, 25)}, {"s", rect(200, 50, 8, 0)}}},
        {"a minimum of its own", [] { return HStack({tag(Spacer(30), "s")}).fixedSize(); }, {300, 100},
         {{"s", rect(135, 50, 30, 0)}}},
        {"in a scroll view's stack: its minimum",
         [] { return ScrollView(VStack({tag(text("ab"), "t"), tag(Spacer(), "s"), tag(text("cd"), "u")})); },
         {100, 300}, {{"t", rect(40, 0, 20, 25)}, {"s", rect(50, 33, 0, 8)}, {"u", rect(40, 49, 20, 25)}}},
    });
}

// A fixed 100 by 50 frame sits at (50, 25) with the 20 by 25 text centred at (90, 37.5); an unset
// height takes the proposal's 100; bottomTrailing puts the text at (80, 25).
TEST_F(LayoutTest, FramesAndPadding) {
    // Flexible frames clamp the child: an infinite maximum width takes all 200 while the height
    // follows the 25-high text; a maximum of 40 makes "abcdefgh" wrap to 40 by 50; equal minimum
    // and maximum force 90 by 80 even in 50 by 50, at (-20, -15). Default padding of 16 makes "ab"
    // 52 by 57; insets of 10 across propose 60, so "hello world" wraps to 50 wide.
    check({
        {"fixed frame: exactly its size, child centred", [] { return tag(tag(text("ab"), "t").frame(100, 50), "f"); },
         {200, 100}, {{"f", rect(50, 25, 100, 50)}, {"t", rect(90, 37.5, 20, 25)}}},
        {"fixed frame: an unset dimension passes the proposal", [] { return tag(Color::red().frame(30, std::nullopt), "f"); },
         {200, 100}, {{"f", rect(85, 0, 30, 100)}}},
        {"fixed frame: alignment", [] { return tag(text("ab"), "t").frame(100, 50, Alignment::bottomTrailing()); },
         {100, 50}, {{"t", rect(80, 25, 20, 25)}}},
        {"max width infinity fills the width",
         [] { return tag(tag(text("ab"), "t").frame(FrameBounds().maxWidth(inf).alignment(Alignment::topLeading())), "f"); },
         {200, 100}, {{"f", rect(0, 37.5, 200, 25)}, {"t", rect(0, 37.5, 20, 25)}}},
        {"minimum width raises a small child", [] { return tag(text("ab").frame(FrameBounds().minWidth(100)), "f"); }, {200, 100},
         {{"f", rect(50, 37.5, 100, 25)}}},
        {"maximum width holds a large child", [] { return tag(tag(text("abcdefgh"), "t").frame(FrameBounds().maxWidth(40)), "f"); },
         {200, 100}, {{"f", rect(80, 25, 40, 50)}, {"t", rect(80, 25, 40, 50)}}},
        {"min and max both: exactly that", [] { return tag(Color::red().frame(FrameBounds().minWidth(90).maxWidth(90).minHeight(80).maxHeight(80)), "f"); },
         {50, 50}, {{"f", rect(-20, -15, 90, 80)}}},
        {"ideal width with no proposal", [] { return tag(Color::red().frame(FrameBounds().idealWidth(70)), "f").fixedSize(true, false); },
         {200, 100}, {{"f", rect(65, 0, 70, 100)}}},
        {"default padding: 16 on each edge", [] { return tag(tag(text("ab"), "t").padding(), "p"); }, {200, 100},
         {{"p", rect(74, 21.5, 52, 57)}, {"t", rect(90, 37.5, 20, 25)}}},
        {"padding by edges", [] { return tag(tag(text("ab"), "t").padding(Edge::Set(Edge::top), 20), "p"); }, {100, 100},
         {{"p", rect(40, 27.5, 20, 45)}, {"t", rect(40, 47.5, 20, 25)}}},
        {"padding proposes the proposal minus the insets",
         [] { return tag(text("hello world"), "t").padding(EdgeInsets{0, 10, 0, 10}); }, {80, 100},
         {{"t", rect(15, 25, 50, 50)}}},
    });
}

// The offset of (30, 40) and the other drawing modifiers leave "m" where plain text would be: two
// 25-high texts and spacing 8 make 58, centred in 100 at 21, the second at 21 + 33 = 54.
TEST_F(LayoutTest, DecorationsAndDrawingOnlyModifiers) {
    check({
        {"background takes the content's size", [] { return text("ab").background(tag(Color::red(), "b")); }, {100, 100},
         {{"b", rect(40, 37.5, 20, 25)}}},
        {"overlay is placed by its alignment",
         [] { return text("ab").frame(100, 50).overlay(tag(Color::red().frame(10, 10), "o"), Alignment::topLeading()); },
         {100, 50}, {{"o", rect(0, 0, 10, 10)}}},
        {"drawing modifiers leave layout alone",
         [] {
             return VStack({tag(text("ab").offset(30, 40).shadow(Color::black(), 5).opacity(0.5).blur(2).clipShape(Circle()), "m"),
                            tag(text("cd"), "n")});
         },
         {100, 100}, {{"m", rect(40, 21, 20, 25)}, {"n", rect(40, 54, 20, 25)}}},
    });
}

// With 150 across and spacing 8, 142 is shared: the ten-character text, least flexible, is offered
// 71, wraps at seven characters to 70 by 50, and the colour takes the remaining 72 at 78. "aaaa"
// fits at 40, leaving 102, where sixteen b's wrap to 100 by 50; the 148-wide row is centred at 1.
TEST_F(LayoutTest, StacksShareByFlexibility) {
    // With layoutPriority 1 the long text ends 70 by 75 and "aaaa" 40 by 25, so the 118-wide row
    // starts at 16 and, 75 high in 50, at -12.5. An EmptyView adds neither height nor a second
    // spacing; Group and ForEach children stack as if listed directly.
    check({
        {"default spacing 8", [] { return VStack({tag(text("a"), "a"), tag(text("bb"), "b")}); }, {100, 58},
         {{"a", rect(45, 0, 10, 25)}, {"b", rect(40, 33, 20, 25)}}},
        {"given spacing", [] { return HStack(VerticalAlignment::top, 2, {tag(text("a"), "a"), tag(text("b").font(Font::system(40)), "b")}); },
         {32, 50}, {{"a", rect(0, 0, 10, 25)}, {"b", rect(12, 0, 20, 50)}}},
        {"leading alignment across", [] { return VStack(HorizontalAlignment::leading, 0, {tag(text("a"), "a"), tag(text("abc"), "b")}); },
         {30, 50}, {{"a", rect(0, 0, 10, 25)}, {"b", rect(0, 25, 30, 25)}}},
        {"least flexible first, an equal share each",
         [] { return HStack({tag(text("aaaaaaaaaa"), "t"), tag(Color::red(), "c")}); }, {150, 50},
         {{"t", rect(0, 0, 70, 50)}, {"c", rect(78, 0, 72, 50)}}},
        {"the less flexible text fits, the other wraps in what remains",
         [] { return HStack(VerticalAlignment::top, 8, {tag(text("aaaa"), "a"), tag(text("bbbbbbbbbbbbbbbb"), "b")}); },
         {150, 50}, {{"a", rect(1, 0, 40, 25)}, {"b", rect(49, 0, 100, 50)}}},
        {"higher priority is offered first",
         [] {
             return HStack(VerticalAlignment::top, 8,
                           {tag(text("aaaa"), "a"), tag(text("bbbbbbbbbbbbbbbb").layoutPriority(1), "b")});
         },
         {150, 50}, {{"a", rect(16, -12.5, 40, 25)}, {"b", rect(64, -12.5, 70, 75)}}},
        {"empty views take no place and no spacing",
         [] { return VStack({tag(text("a"), "a"), EmptyView(), tag(text("b"), "b")}); }, {10, 58},
         {{"a", rect(0, 0, 10, 25)}, {"b", rect(0, 33, 10, 25)}}},
        {"groups and ForEach children join the stack",
         [] {
             return VStack(HorizontalAlignment::leading, 0,
                           {Group({tag(text("a"), "a"), tag(text("b"), "b")}),
                            ForEach(0, 2, [](int i) { return tag(text(std::to_string(i)), "n" + std::to_string(i)); })});
         },
         {10, 100}, {{"a", rect(0, 0, 10, 25)}, {"b", rect(0, 25, 10, 25)}, {"n0", rect(0, 50, 10, 25)}, {"n1", rect(0, 75, 10, 25)}}},
    });
}

// An alignment of the test's own; its default is the view's centre.
const HorizontalAlignmentID fieldEdge{[](CGSize size) { return size.width / 2; }};

// A form row: its field gives the field-edge guide at its leading edge, the row gives its
// leading guide where that lies.
View formRow(const std::string& label, const std::string& name) {
    // The field puts its fieldEdge guide at its own leading edge, 0, in place of the default half
    // width.
    auto field = alignmentGuide(tag(Color::red().frame(30, 10), name), fieldEdge,
                                [](const ViewDimensions& d) { return d[HorizontalAlignment::leading]; });
    // The row's leading guide is its fieldEdge value, which the field supplies: with spacing 0
    // that is the label's width, 20 for "ab" and 40 for "abcd".
    return alignmentGuide(HStack(VerticalAlignment::center, 0, {text(label), field}), HorizontalAlignment::leading,
                          [](const ViewDimensions& d) { return d[fieldEdge]; });
}

// Each child is shifted so its value for the stack's alignment lies on one line, and the stack
// spans the children on both sides of it. A leading guide of 5 on "a" meets b's 0, so b starts at
// 5, making the stack 35 wide and 10 + 8 + 10 = 28 high.
TEST_F(LayoutTest, StacksLineChildrenUpOnAlignmentGuides) {
    // On fieldEdge "a" gives 20 and "b" its default 10 / 2 = 5, so b starts at 15. The form rows'
    // guides at 20 and 40 move the first row right by 20, so both fields start at 40. A trailing
    // guide of 20 / 2 = 10 on "a" meets b's trailing edge at 20, so a starts at 10.
    check({
        {"an explicit leading guide moves its child; the stack spans both sides of the line",
         [] {
             return tag(VStack(HorizontalAlignment::leading, 8,
                               {tag(alignmentGuide(Color::red().frame(20, 10), HorizontalAlignment::leading,
                                                   [](const ViewDimensions&) { return 5.0; }),
                                    "a"),
                                tag(Color::blue().frame(30, 10), "b")}),
                        "s");
         },
         {35, 28}, {{"s", rect(0, 0, 35, 28)}, {"a", rect(0, 0, 20, 10)}, {"b", rect(5, 18, 30, 10)}}},
        {"a stack on a guide of its own: explicit values, else the guide's default",
         [] {
             return tag(VStack(HorizontalGuide(fieldEdge), 8,
                               {tag(alignmentGuide(Color::red().frame(20, 10), fieldEdge,
                                                   [](const ViewDimensions& d) { return d.width; }),
                                    "a"),
                                tag(Color::blue().frame(10, 10), "b")}),
                        "s");
         },
         {25, 28}, {{"s", rect(0, 0, 25, 28)}, {"a", rect(0, 0, 20, 10)}, {"b", rect(15, 18, 10, 10)}}},
        {"a guide inside a row reaches the row's own guide: fields line up, labels stand out",
         [] { return VStack(HorizontalAlignment::leading, 0, {formRow("ab", "f1"), formRow("abcd", "f2")}); }, {70, 50},
         {{"f1", rect(40, 7.5, 30, 10)}, {"f2", rect(40, 32.5, 30, 10)}}},
        {"the guide's closure reads the view's size",
         [] {
             return VStack(HorizontalAlignment::trailing, 0,
                           {tag(alignmentGuide(Color::red().frame(20, 10), HorizontalAlignment::trailing,
                                               [](const ViewDimensions& d) { return d.width / 2; }),
                                "a"),
                            tag(Color::blue().frame(20, 10), "b")});
         },
         {30, 20}, {{"a", rect(10, 0, 20, 10)}, {"b", rect(0, 10, 20, 10)}}},
    });
}

// A vertical alignment of the test's own; its default is the view's middle.
const VerticalAlignmentID fieldTop{[](CGSize size) { return size.height / 2; }};

// A column: a label of some height above a field that gives the field-top guide at its top;
// the column gives its top guide where that lies.
View labelledColumn(CGFloat labelHeight, const std::string& name) {
    // The field puts its fieldTop guide at its top, 0, in place of the default half height.
    auto field = alignmentGuide(tag(Color::red().frame(20, 10), name), fieldTop,
                                [](const ViewDimensions& d) { return d[VerticalAlignment::top]; });
    // The column's top guide is its fieldTop value, which the field supplies from below the label:
    // the label's height, 10 or 30.
    return alignmentGuide(VStack(HorizontalAlignment::center, 0, {Color::blue().frame(20, labelHeight), field}),
                          VerticalAlignment::top, [](const ViewDimensions& d) { return d[fieldTop]; });
}

// A top guide of 5 drops b to 5 and makes the row 35 high; on fieldTop a gives 20 and b 10 / 2 =
// 5, so b starts at 15. Column guides at 10 and 30 push the first column down 20, so both fields
// sit at 30.
TEST_F(LayoutTest, HorizontalStacksLineChildrenUpOnVerticalGuides) {
    // A bottom guide of 10 on "a" meets b's bottom at 20, so a starts at 10. In the last two cases
    // the guide is of the other axis, is not consulted, and "a" stays at the origin.
    check({
        {"an explicit top guide moves its child; the stack spans both sides of the line",
         [] {
             return tag(HStack(VerticalAlignment::top, 8,
                               {tag(alignmentGuide(Color::red().frame(10, 20), VerticalAlignment::top,
                                                   [](const ViewDimensions&) { return 5.0; }),
                                    "a"),
                                tag(Color::blue().frame(10, 30), "b")}),
                        "s");
         },
         {28, 35}, {{"s", rect(0, 0, 28, 35)}, {"a", rect(0, 0, 10, 20)}, {"b", rect(18, 5, 10, 30)}}},
        {"a stack on a guide of its own: explicit values, else the guide's default",
         [] {
             return tag(HStack(VerticalGuide(fieldTop), 8,
                               {tag(alignmentGuide(Color::red().frame(10, 20), fieldTop,
                                                   [](const ViewDimensions& d) { return d.height; }),
                                    "a"),
                                tag(Color::blue().frame(10, 10), "b")}),
                        "s");
         },
         {28, 25}, {{"s", rect(0, 0, 28, 25)}, {"a", rect(0, 0, 10, 20)}, {"b", rect(18, 15, 10, 10)}}},
        {"a guide inside a column reaches the column's own guide: fields line up, labels stand out",
         [] { return HStack(VerticalAlignment::top, 0, {labelledColumn(10, "f1"), labelledColumn(30, "f2")}); }, {40, 40},
         {{"f1", rect(0, 30, 20, 10)}, {"f2", rect(20, 30, 20, 10)}}},
        {"the guide's closure reads the view's size",
         [] {
             return HStack(VerticalAlignment::bottom, 0,
                           {tag(alignmentGuide(Color::red().frame(10, 20), VerticalAlignment::bottom,
                                               [](const ViewDimensions& d) { return d.height / 2; }),
                                "a"),
                            tag(Color::blue().frame(10, 20), "b")});
         },
         {20, 30}, {{"a", rect(0, 10, 10, 20)}, {"b", rect(10, 0, 10, 20)}}},
        {"a horizontal guide means nothing to a horizontal stack",
         [] {
             return HStack(VerticalAlignment::top, 0,
                           {tag(alignmentGuide(Color::red().frame(10, 20), HorizontalAlignment::leading,
                                               [](const ViewDimensions&) { return 5.0; }),
                                "a"),
                            tag(Color::blue().frame(10, 10), "b")});
         },
         {20, 20}, {{"a", rect(0, 0, 10, 20)}, {"b", rect(10, 0, 10, 10)}}},
        {"nor a vertical guide to a vertical stack",
         [] {
             return VStack(HorizontalAlignment::leading, 0,
                           {tag(alignmentGuide(Color::red().frame(20, 10), VerticalAlignment::top,
                                               [](const ViewDimensions&) { return 5.0; }),
                                "a"),
                            tag(Color::blue().frame(10, 10), "b")});
         },
         {20, 20}, {{"a", rect(0, 0, 20, 10)}, {"b", rect(0, 10, 10, 10)}}},
    });
}

// The z-stack is the union of 50 by 20 and 30 by 40, centred in 100 at (25, 30). The geometry
// reader hands its closure the proposed 120, so the text "120" is 30 wide, at the origin.
TEST_F(LayoutTest, ContainersOfTheirOwn) {
    check({
        {"z-stack: the union of its children, aligned",
         [] {
             return tag(ZStack(Alignment::topLeading(), {tag(Color::red().frame(50, 20), "a"), tag(Color::blue().frame(30, 40), "b")}), "z");
         },
         {100, 100}, {{"z", rect(25, 30, 50, 40)}, {"a", rect(25, 30, 50, 20)}, {"b", rect(25, 30, 30, 40)}}},
        {"scroll view: the whole proposal, content at its ideal length",
         [] { return tag(ScrollView(tag(VStack({Color::red().frame(std::nullopt, 500)}), "c")), "s"); }, {200, 100},
         {{"s", rect(0, 0, 200, 100)}, {"c", rect(0, 0, 200, 500)}}},
        {"geometry reader: the whole proposal, content at the top leading corner",
         [] {
             return tag(GeometryReader([](const GeometryProxy& proxy) {
                            return tag(text(std::to_string(static_cast<int>(proxy.size.width))), "t");
                        }),
                        "g");
         },
         {120, 80}, {{"g", rect(0, 0, 120, 80)}, {"t", rect(0, 0, 30, 25)}}},
        {"button with the plain style: its label", [] { return tag(Button([] {}, text("ok")).buttonStyle(ButtonStyle::plain), "b"); },
         {100, 100}, {{"b", rect(40, 37.5, 20, 25)}}},
    });
}

// Ten thousand one-line rows with no spacing must add up to exactly 250000; sums of 25 are exact
// in floating point, so EXPECT_EQ holds without a tolerance.
TEST_F(LayoutTest, TenThousandViewsLayOutInOnePass) {
    std::vector<View> rows;
    for (int i = 0; i < 10000; ++i) rows.push_back(HStack({text("row"), Spacer(), text(std::to_string(i))}));
    Laid laid(ScrollView(tag(VStack(HorizontalAlignment::leading, 0, std::move(rows)), "list")), {400, 300});
    EXPECT_EQ(laid["list"].size.height, 10000 * 25.0);
}

}  // namespace
