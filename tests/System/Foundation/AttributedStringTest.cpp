/*
 * Checks that AttributedString::markdown turns Markdown into plain text plus attribute runs.
 * Inline styles, links and images become per-run attributes. Headings, paragraphs, lists, quotes
 * and code blocks leave no marker characters and appear only in each run's presentationIntent. It
 * also checks how ill-formed UTF-8 is reported or replaced under each failure policy, and that
 * append merges neighbouring runs whose attributes are equal. The two helpers read runs back as
 * substrings of string(), using each run's location and length.
 */
#include "System/Foundation/AttributedString.h"

#include <gtest/gtest.h>

#include "System/Foundation/Error.h"

namespace {

using sys::AttributedString;
using sys::PresentationIntent;
namespace Intent = sys::InlineIntent;
using Kind = PresentationIntent::Kind;

// The text of each run, for compact expectations.
std::vector<std::string> runTexts(const AttributedString& s) {
    // Each run is a byte range of string(), so slicing by location and length gives its text,
    // listed in the order runs() returns them.
    std::vector<std::string> out;
    for (const auto& run : s.runs()) out.push_back(s.string().substr(run.location, run.length));
    return out;
}

// Returns the first run whose text matches exactly; throwing makes a missing run fail the test
// instead of yielding a dangling reference.
const AttributedString::Run& runWith(const AttributedString& s, std::string_view text) {
    for (const auto& run : s.runs())
        if (std::string_view(s.string()).substr(run.location, run.length) == text) return run;
    throw std::runtime_error("no run " + std::string(text));
}

TEST(AttributedString, PlainTextStaysAsItIs) {
    // Text with no Markdown syntax comes back byte for byte; the empty string may have no run at
    // all, hence at most one.
    for (std::string text : {"Just words.", "日本語のテキスト", "שלום", "emoji \U0001F44D\U0001F3FD", ""}) {
        auto parsed = AttributedString::markdown(text);
        EXPECT_EQ(parsed.string(), text);
        EXPECT_LE(parsed.runs().size(), 1u);
    }
}

TEST(AttributedString, InlineStyles) {
    // Markers are stripped and each styled span becomes its own run, so the plain spaces between
    // spans form separate runs too.
    auto s = AttributedString::markdown("a *em* **strong** `code` [link](https://x.org/p) ***both***");
    EXPECT_EQ(s.string(), "a em strong code link both");
    EXPECT_EQ(runTexts(s), (std::vector<std::string>{"a ", "em", " ", "strong", " ", "code", " ",
                                                     "link", " ", "both"}));
    // Unstyled text carries no inline intent at all, not an empty set.
    EXPECT_FALSE(runWith(s, "a ").attributes.inlinePresentationIntent);
    EXPECT_TRUE(runWith(s, "em").attributes.has(Intent::emphasized));
    EXPECT_TRUE(runWith(s, "strong").attributes.has(Intent::stronglyEmphasized));
    EXPECT_TRUE(runWith(s, "code").attributes.has(Intent::code));
    EXPECT_EQ(runWith(s, "link").attributes.link, "https://x.org/p");
    // Triple asterisks set both the emphasized and strongly emphasized bits on a single run.
    EXPECT_TRUE(runWith(s, "both").attributes.has(Intent::emphasized | Intent::stronglyEmphasized));
}

TEST(AttributedString, BlocksLiveInPresentationIntents) {
    // Block structure adds no characters: no newline separates the heading from the paragraphs,
    // only their presentation intents do.
    auto s = AttributedString::markdown("# Title\n\nFirst para.\n\nSecond para.\n");
    EXPECT_EQ(s.string(), "TitleFirst para.Second para.");
    ASSERT_EQ(s.runs().size(), 3u);
    const auto& title = *s.runs()[0].attributes.presentationIntent;
    EXPECT_EQ(title.headerLevel(), 1);
    const auto& first = *s.runs()[1].attributes.presentationIntent;
    const auto& second = *s.runs()[2].attributes.presentationIntent;
    EXPECT_EQ(first.headerLevel(), 0);
    EXPECT_TRUE(first.contains(Kind::paragraph));
    // Two paragraphs stay two runs: their identities differ.
    EXPECT_NE(first.components[0].identity, second.components[0].identity);
}

TEST(AttributedString, BreaksListsQuotesAndCode) {
    // A bare newline becomes a space run marked softBreak; two trailing spaces before a newline
    // make a hard break kept as a newline run.
    auto breaks = AttributedString::markdown("one\ntwo  \nthree");
    EXPECT_EQ(breaks.string(), "one two\nthree");
    EXPECT_TRUE(runWith(breaks, " ").attributes.has(Intent::softBreak));
    EXPECT_TRUE(runWith(breaks, "\n").attributes.has(Intent::lineBreak));

    // The ordered list keeps the source numbering starting at 3, and the blank line followed by a
    // bullet starts a separate unordered list.
    auto list = AttributedString::markdown("3. c\n4. d\n\n- x\n");
    ASSERT_EQ(list.runs().size(), 3u);
    const auto& c = list.runs()[0].attributes.presentationIntent->components;
    ASSERT_EQ(c.size(), 3u);  // paragraph in item in list, innermost first
    EXPECT_EQ(c[0].kind, Kind::paragraph);
    EXPECT_EQ(c[1].kind, Kind::listItem);
    EXPECT_EQ(c[1].ordinal, 3);
    EXPECT_EQ(c[2].kind, Kind::orderedList);
    EXPECT_EQ(list.runs()[1].attributes.presentationIntent->components[1].ordinal, 4);
    EXPECT_TRUE(list.runs()[2].attributes.presentationIntent->contains(Kind::unorderedList));

    auto quote = AttributedString::markdown("> quoted");
    EXPECT_TRUE(quote.runs()[0].attributes.presentationIntent->contains(Kind::blockQuote));

    auto code = AttributedString::markdown("```swift\nlet x = 1\n```\n");
    // The fence lines are dropped but the code keeps its final newline; the word after the opening
    // fence becomes the language hint.
    EXPECT_EQ(code.string(), "let x = 1\n");
    const auto& block = code.runs()[0].attributes.presentationIntent->components[0];
    EXPECT_EQ(block.kind, Kind::codeBlock);
    EXPECT_EQ(block.languageHint, "swift");

    auto image = AttributedString::markdown("![alt text](pic.png)");
    // The image's alt text becomes the string; the target survives only as imageURL.
    EXPECT_EQ(image.string(), "alt text");
    EXPECT_EQ(image.runs()[0].attributes.imageURL, "pic.png");
}

TEST(AttributedString, IllFormedUTF8) {
    // 0xFF never occurs in UTF-8; it follows the three bytes of "ok ", so the error must name byte
    // 3.
    const std::string bad = "ok \xFF then";
    try {
        AttributedString::markdown(bad);
        ADD_FAILURE() << "no error";
    } catch (const sys::Error& error) {
        EXPECT_EQ(error.domain(), sys::NSCocoaErrorDomain);
        EXPECT_NE(error.localizedDescription().find("byte 3"), std::string::npos)
            << error.localizedDescription();
    }
    // With the lenient policy the bad byte becomes U+FFFD and parsing continues with the rest of
    // the text.
    sys::MarkdownParsingOptions lenient;
    lenient.failurePolicy = sys::MarkdownParsingOptions::FailurePolicy::returnPartiallyParsedIfPossible;
    EXPECT_EQ(AttributedString::markdown(bad, lenient).string(), "ok \uFFFD then");
}

TEST(AttributedString, AppendMergesEqualNeighbours) {
    AttributedString s("ab");
    s.append("cd");
    sys::AttributeContainer bold;
    bold.inlinePresentationIntent = Intent::stronglyEmphasized;
    s.append("ef", bold);
    // Empty text adds no run, so it cannot split the bold text around it.
    s.append("");
    AttributedString tail("gh", bold);
    // Whole attributed strings merge too: "gh" joins "ef" because both are bold, just as "cd"
    // joined "ab" with default attributes.
    s.append(tail);
    EXPECT_EQ(s.string(), "abcdefgh");
    EXPECT_EQ(runTexts(s), (std::vector<std::string>{"abcd", "efgh"}));
}

}  // namespace
