#include "System/UI/Qt/QtTextMeasurer.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/System/UI/Qt/HostingFixture.h"

namespace {

using namespace sys;

class QtTextMeasurerTest : public corvale::test::HostingFixture {
protected:
    QtTextMeasurer measurer;
    Font::Resolved body = Font::body().resolve();
};

TEST_F(QtTextMeasurerTest, TextWrapsCutsAndKeepsItsLineBreaks) {
    const CGFloat line = measurer.lineHeight(body);
    ASSERT_GT(line, 10);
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
        EXPECT_LE(result.lines, c.limit.value_or(100)) << c.label;
        EXPECT_TRUE(c.width || result.lines == c.lines) << c.label;
        EXPECT_EQ(result.truncated, c.truncated) << c.label;
        EXPECT_EQ(result.size.height, std::ceil(line * result.lines - 1e-6)) << c.label;
        if (c.width) {
            EXPECT_LE(result.size.width, std::ceil(*c.width)) << c.label;
        }
    }
}

TEST_F(QtTextMeasurerTest, EmojiAndScriptsAreShapedWithFallbackFonts) {
    auto width = [&](const std::string& text) { return measurer.measure(text, body, std::nullopt, std::nullopt).size.width; };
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

}  // namespace
