/*
 * Checks the Qt text measurer and the detail line layout it is built on. The first test measures
 * text under an optional width and line limit, and checks the line count, truncation, a height of
 * whole lines, and the width. The second compares widths across fallback scripts, weights and
 * sizes. The third lays out `detail::QtTextLines` and checks hit positions, word ranges, the text
 * and rectangles of a range, and caret steps.
 */
#include "System/UI/Qt/QtTextMeasurer.h"

#include <gtest/gtest.h>

#include <string>

#include "System/UI/Qt/detail/QtText.h"
#include "tests/System/UI/Qt/HostingFixture.h"

namespace {

using namespace sys;

// Every test shares one measurer and the body font, resolved once when the fixture is built.
class QtTextMeasurerTest : public corvale::test::HostingFixture {
protected:
    QtTextMeasurer measurer;
    Font::Resolved body = Font::body().resolve();
};

TEST_F(QtTextMeasurerTest, TextWrapsCutsAndKeepsItsLineBreaks) {
    const CGFloat line = measurer.lineHeight(body);
    ASSERT_GT(line, 10);
    // With no width and no limit a line never wraps, so this gives the full single-line width; the
    // cases divide it to force wrapping.
    auto ideal = [&](const std::string& text) { return measurer.measure(text, body, std::nullopt, std::nullopt).size.width; };
    struct Case {
        const char* label;
        std::string text;
        std::optional<CGFloat> width;
        std::optional<int> limit;
        int lines;  // at least that many: word breaks fall where the font puts them
        bool truncated;
    };
    const std::string sentence = "The quick action puts the selected images on the clipboard";
    // A width of ideal/3 + 1 holds about a third of the sentence, so it needs three lines or more.
    // For example, an ideal width of 300 gives 101. The +1 keeps a width that would fall exactly
    // on a third from dropping the count below three.
    const Case cases[] = {
        {"one line when it fits", sentence, std::nullopt, std::nullopt, 1, false},
        {"wrapped to a third of its width", sentence, ideal(sentence) / 3 + 1, std::nullopt, 3, false},
        {"cut at the line limit", sentence, ideal(sentence) / 3 + 1, 2, 2, true},
        {"its own line breaks", "first\nsecond\nthird", std::nullopt, std::nullopt, 3, false},
        {"a limit longer than the text cuts nothing", "first\nsecond", std::nullopt, 5, 2, false},
        {"an empty text is a blank line", "", std::nullopt, std::nullopt, 1, false},
        {"CJK breaks between characters", "快速操作把选中的图像放到剪贴板上", ideal("快速操作把选中的图像放到剪贴板上") / 2 + 1,
         std::nullopt, 2, false},
        {"right-to-left text wraps at its words", "الإجراء السريع يضع الصور المحددة على الحافظة",
         ideal("الإجراء السريع يضع الصور المحددة على الحافظة") / 2 + 1, std::nullopt, 2, false},
    };
    for (const auto& c : cases) {
        auto result = measurer.measure(c.text, body, c.width, c.limit);
        EXPECT_GE(result.lines, c.lines) << c.label;
        // With no line limit, 100 stands as a ceiling no case should reach.
        EXPECT_LE(result.lines, c.limit.value_or(100)) << c.label;
        // Without a width only the text's own breaks split it, so the count must be exact.
        EXPECT_TRUE(c.width || result.lines == c.lines) << c.label;
        EXPECT_EQ(result.truncated, c.truncated) << c.label;
        // The 1e-6 stops a product a hair above a whole number from rounding up a line too far: a
        // product of 50.0000001 gives 50, not 51.
        EXPECT_EQ(result.size.height, std::ceil(line * result.lines - 1e-6)) << c.label;
        if (c.width) {
            // The measured width may only pass the proposal by the rounding up to a whole point.
            EXPECT_LE(result.size.width, std::ceil(*c.width)) << c.label;
        }
    }
}

TEST_F(QtTextMeasurerTest, EmojiAndScriptsAreShapedWithFallbackFonts) {
    auto width = [&](const std::string& text) { return measurer.measure(text, body, std::nullopt, std::nullopt).size.width; };
    // Both texts have the same two spaces, so a wider result means the emoji was given glyphs by
    // some font.
    EXPECT_GT(width(" 👉 "), width("  "));
    EXPECT_GT(width("你好"), 0);
    EXPECT_GT(width("שלום"), 0);
    // Bold is wider than regular; larger sizes are wider still.
    Font::Resolved bold = Font::body().bold().resolve();
    Font::Resolved large = Font::largeTitle().resolve();
    EXPECT_GT(measurer.measure("Activation guide", bold, std::nullopt, std::nullopt).size.width, width("Activation guide"));
    EXPECT_GT(measurer.measure("Activation guide", large, std::nullopt, std::nullopt).size.width,
              measurer.measure("Activation guide", bold, std::nullopt, std::nullopt).size.width);
}

// Selecting in drawn lines: what a position, a word and a range come to.
TEST_F(QtTextMeasurerTest, PositionsWordsAndRangesOfDrawnLines) {
    const std::string text = "alpha beta\ngamma delta";
    // At a width of 1000 nothing wraps and there is no limit, so only the `\n` splits the text
    // into two lines.
    detail::QtTextLines lines(text, body, 1000, std::nullopt);
    ASSERT_EQ(lines.lineCount(), 2);
    // A quarter and three quarters of the height land inside the first and second lines.
    const double width = 1000, half = lines.height() / 4, second = lines.height() * 3 / 4;
    const struct {
        const char* label;
        QPointF point;
        int position;
    } points[] = {
        {"above the text: its start", {50, -5}, 0},
        {"below the text: its end", {0, lines.height() + 5}, 22},
        {"left of the first line", {-10, half}, 0},
        {"far right of the first line: its end, before the break", {900, half}, 10},
        {"left of the second line", {-10, second}, 11},
    };
    // Positions count characters: "alpha beta" ends at 10, where the break sits, the second line
    // starts at 11, and 22 is the text's length.
    for (const auto& p : points) EXPECT_EQ(lines.positionAt(p.point, width, TextAlignment::leading), p.position) << p.label;

    const struct {
        const char* label;
        int position;
        std::pair<int, int> word;
    } words[] = {
        {"inside a word", 2, {0, 5}},
        {"at a word's start", 6, {6, 10}},
        {"on a space: the space", 5, {5, 6}},
        {"at the very end: the last word", 22, {17, 22}},
    };
    // Words come back as half-open [start, end) pairs. At 22, past the last character, the word
    // before it (17 to 22) is taken.
    for (const auto& w : words) EXPECT_EQ(lines.wordAt(w.position), w.word) << w.label;

    // 6 to 16 spans "beta" (6–9), the break at 10 and "gamma" (11–15).
    EXPECT_EQ(lines.textBetween(6, 16).toStdString(), "beta\ngamma") << "line breaks as given";
    EXPECT_EQ(lines.textBetween(16, 6).toStdString(), "beta\ngamma") << "either way round";
    auto across = lines.rangeRects(6, 16, width, TextAlignment::leading);
    ASSERT_EQ(across.size(), 2u) << "a rectangle a line";
    EXPECT_DOUBLE_EQ(across[0].top(), 0);
    EXPECT_DOUBLE_EQ(across[0].bottom(), across[1].top()) << "no gap between the lines";
    EXPECT_DOUBLE_EQ(across[1].left(), 0);
    auto within = lines.rangeRects(0, 10, width, TextAlignment::leading);
    ASSERT_EQ(within.size(), 1u);
    // The range 6 to 16 includes the break at 10, so its first-line rectangle reaches further
    // right than 0 to 10 does.
    EXPECT_LT(within[0].right(), across[0].right()) << "running on past the break covers a space more";
    EXPECT_TRUE(lines.rangeRects(4, 4, width, TextAlignment::leading).empty());
    // Centred, the same range moves right by half the room left.
    auto centred = lines.rangeRects(0, 10, width, TextAlignment::center);
    ASSERT_EQ(centred.size(), 1u);
    // "alpha beta" is far narrower than 1000, so centring pushes it past 300.
    EXPECT_GT(centred[0].left(), 300);
    EXPECT_NEAR(centred[0].width(), within[0].width(), 0.01);
    // As these cases show, the second argument picks the direction and the third picks word steps
    // over single characters.
    EXPECT_EQ(lines.step(6, true, true), 10) << "a word step stops at the word's end";
    EXPECT_EQ(lines.step(10, false, true), 6) << "and back at its start";
    EXPECT_EQ(lines.step(0, true, false), 1);
}

}  // namespace
