/*
 * Checks plainTextOfHTML, which turns the HTML of release notes into plain text. Tags are dropped
 * and runs of blanks fold to one space; headings and paragraphs end with a blank line, line breaks
 * and list items start a new line, and list items get a bullet. Scripts, styles and comments
 * vanish with their contents, and character references are decoded. The second test feeds it
 * megabytes of hostile input under a time limit and checks only the length of the output, so the
 * cost has to stay in proportion to the input.
 */
#include "System/Updater/detail/PlainText.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/System/Updater/UpdateFixtures.h"

namespace {

// References that name nothing or cannot be decoded (AT&T, &bogus;, &#xZZ;) stay as written, while
// &#0; and the surrogate &#xD800; both become U+FFFD. An unclosed tag drops everything from its
// "<" to the end. Tag names match in any case but only whole: <blockquotes> and <h7> are unknown
// tags, yet they still end a block.
TEST(PlainText, ReleaseNotesReadAsPlainText) {
    struct Case {
        const char* label;
        const char* html;
        const char* text;
    };
    const Case cases[] = {
        {"plain text stays", "Faster exports.", "Faster exports."},
        {"tags go, blanks fold", "<p>Faster   <b>exports</b>\n and more.</p>", "Faster exports and more."},
        {"paragraphs keep an empty line", "<h2>New</h2><p>One</p><p>Two</p>", "New\n\nOne\n\nTwo"},
        {"list items with bullets", "<ul><li>One</li><li>Two</li></ul>", "\u2022 One\n\u2022 Two"},
        {"a paragraph then a list", "<p>Changes:</p><ul><li>A</li></ul>", "Changes:\n\n\u2022 A"},
        {"line breaks", "one<br>two<br/>three", "one\ntwo\nthree"},
        {"references", "&lt;b&gt; &amp; &quot;x&quot; &#233;&#x20AC; &hellip;", "<b> & \"x\" \u00e9\u20ac \u2026"},
        {"unknown or broken references stay", "AT&T &bogus; &#xZZ;", "AT&T &bogus; &#xZZ;"},
        {"a reference to nothing", "&#0;&#xD800;", "\uFFFD\uFFFD"},
        {"scripts, styles and comments vanish",
         "<style>p{color:red}</style><script>alert('x')</script><!-- note -->Text", "Text"},
        {"tags in capitals", "<P>One<BR>Two</P>", "One\nTwo"},
        {"an unclosed tag ends the text", "Text <b", "Text"},
        {"blanks fold before and after tags", "a  \t b <b>c</b>  d", "a b c d"},
        {"a reference to a line feed starts a line", "one&#10;  two", "one\ntwo"},
        {"references to blanks stay", "x &nbsp; y", "x   y"},
        {"\"&\" that start nothing, beside one that does", "&&amp;& & AT&T;&#x41;", "&&& & AT&T;A"},
        {"tag names in any case, and longer ones that only begin alike",
         "<BLOCKQUOTE>q</BlockQuote><blockquotes>x</blockquotes><H3>h</H3><h7>n</h7>", "q\n\nx\n\nh\n\nn"},
        {"scripts and styles closed in any case", "a<script>x</SCRIPT>b<Style>y</style >c", "abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(sys::detail::plainTextOfHTML(c.html), c.text) << c.label;
}

TEST(PlainText, HostileNotesCostOnlyTheirLength) {
    // Each of these once took minutes: every "&" looked for a ";" to the end, every script
    // copied the rest of the notes.
    struct Case {
        const char* label;
        std::string html;
        std::size_t length;
    };
    // Expected lengths: all 4 << 20 "&" characters stay, so 4 MiB comes out. Each
    // "<script></script>" is 17 characters, repeated to about 2 MiB, and nothing of them remains.
    // The 1 << 20 pairs "&a" all stay, giving 2 << 20. The tag that never closes leaves "Text",
    // four characters.
    const Case cases[] = {
        {"4 MB of \"&\"", std::string(4 << 20, '&'), 4u << 20},
        {"2 MB of empty scripts", [] {
             std::string html;
             for (int i = 0; i < (2 << 20) / 17; ++i) html += "<script></script>";
             return html;
         }(), 0},
        {"a script that never closes", "<SCRIPT>" + std::string(2 << 20, 'x'), 0},
        {"2 MB of \"&a\", each the start of a name", [] {
             std::string html;
             for (int i = 0; i < (1 << 20); ++i) html += "&a";
             return html;
         }(), 2u << 20},
        {"a tag that never closes", "Text <b" + std::string(2 << 20, ' '), 4},
    };
    for (const auto& c : cases) {
        std::size_t length = 0;
        // finishesWithin fails the case if the conversion runs past 60 s; only the length of the
        // result is compared, not megabytes of text.
        ASSERT_TRUE(corvale::test::finishesWithin([&] { length = sys::detail::plainTextOfHTML(c.html).size(); },
                                                  std::chrono::seconds(60)))
            << c.label;
        EXPECT_EQ(length, c.length) << c.label;
    }
}

}  // namespace
