/*
 * Tests the click-to-show tooltip: hover help text on the target, a popover toggled through the
 * recording host, popover content that can close the popover through the Binding<bool> it
 * receives, and a text panel of fixed width with an optional copy button. Interactions go by
 * accessibility identifier. Each click is followed by a layout, because the host sees popover
 * changes only after a pass.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CorvaleKit/foundation/KText.h"
#include "CorvaleKit/interface/TipsOnClickModifier.h"
#include "System/AppKit/NSPasteboard.h"
#include "System/AppKit/NSPasteboardType.h"
#include "tests/CorvaleKit/KitFixture.h"
#include "tests/CorvaleKit/interface/InterfaceTestSupport.h"
#include "tests/support/Eventually.h"

namespace {

using namespace sys;
using corvale::test::Laid;
using corvale::test::RecordingHost;
using corvale::test::text;

class TipsOnClickTest : public corvale::test::KitFixture {
protected:
    // Clicks the view with identifier "target" and runs the layout pass that delivers the
    // resulting popover change to the host.
    void tapTarget(ViewGraph& graph) {
        corvale::test::click(graph, "target");
        graph.layout({300, 300});
    }
};

TEST_F(TipsOnClickTest, TapsOpenAndCloseThePopoverAndItsContentCanCloseIt) {
    RecordingHost host;
    // Starts as a constant false placeholder; the content closure overwrites it with the binding
    // it receives, so the test can later close the popover from outside.
    auto closer = std::make_shared<Binding<bool>>(Binding<bool>::constant(false));
    View target = corvale::tooltipOnClick(text("info").accessibilityIdentifier("target"), Edge::bottom, "tip",
                                          [closer](Binding<bool> isShow) {
                                              *closer = isShow;
                                              return text("inside");
                                          });
    ViewGraph graph(target, corvale::test::roundMeasurer());
    graph.setHost(&host);
    graph.layout({300, 300});
    EXPECT_EQ(host.openPopovers(), 0);
    // Hovering the centre of the 300 by 300 graph returns the help string passed in.
    EXPECT_EQ(graph.helpText({150, 150}), std::optional<std::string>("tip"));

    tapTarget(graph);
    ASSERT_EQ(host.openPopovers(), 1);
    EXPECT_EQ(host.popovers.back().edge, Edge::bottom);
    tapTarget(graph);
    EXPECT_EQ(host.openPopovers(), 0) << "a second tap closes it";

    tapTarget(graph);
    ASSERT_EQ(host.openPopovers(), 1);
    // Writing false through the content's binding closes the popover once the next layout runs.
    closer->set(false);  // the content closes it
    graph.layout({300, 300});
    EXPECT_EQ(host.openPopovers(), 0);

    tapTarget(graph);
    ASSERT_EQ(host.openPopovers(), 1);
    // Simulates a dismissal from the host side; the following tap opening it again shows the shown
    // state was reset to closed.
    host.popovers.back().dismissed();  // a click outside
    graph.layout({300, 300});
    tapTarget(graph);
    EXPECT_EQ(host.openPopovers(), 1) << "the next tap opens it again";
}

TEST_F(TipsOnClickTest, TheTextPanelKeepsItsWidthAndWrapsItsText) {
    const struct {
        const char* label;
        std::string text;
        bool copy;
        CGFloat textHeight;
        bool hasButton;
    } cases[] = {
        {"short text, no button", "hi", false, 25, false},
        {"empty text: an empty line of the width", "", false, 25, false},
        {"long text wraps, never cut", "one two three four five six", true, 2 * 25 + 4, true},
    };
    for (const auto& c : cases) {
        // A popover shows its content at its ideal size.
        ViewGraph graph(corvale::tooltipTextPanel(c.text, 150, 4, c.copy).font(Font::system(20)).accessibilityIdentifier("panel"),
                        corvale::test::roundMeasurer());
        // The layout uses the ideal size from an unspecified proposal, the size a popover gives
        // its content.
        graph.layout(graph.sizeThatFits(ProposedViewSize::unspecified()));
        CGRect textFrame = *graph.frame("tooltipText");
        EXPECT_EQ(textFrame.size.width, 150) << c.label;
        EXPECT_EQ(textFrame.size.height, c.textHeight) << c.label;
        EXPECT_EQ(graph.frame("panel")->size.width, 170) << c.label << ": the width plus 10 on each side";
        EXPECT_EQ(graph.frame("tooltipCopy").has_value(), c.hasButton) << c.label;
        auto texts = corvale::test::texts(graph.displayList());
        // The first text drawn is the panel's own text, even when that text is empty.
        EXPECT_EQ(texts.front(), c.text) << c.label;
    }
}

// The text form shows the kit's details help text rather than the string. Its popover content is
// laid out on its own graph, then copied once with the copy button and once with the Return key.
TEST_F(TipsOnClickTest, TheTextFormShowsTheKitsHelpAndCopiesWithTheButtonOrReturn) {
    RecordingHost host;
    ViewGraph graph(corvale::tooltipOnClick(text("info").accessibilityIdentifier("target"), "the details", 200, 6, true),
                    corvale::test::roundMeasurer());
    graph.setHost(&host);
    graph.layout({300, 300});
    EXPECT_EQ(graph.helpText({150, 150}), std::optional<std::string>(corvale::KText::sysClickToViewDetails()));
    tapTarget(graph);
    ASSERT_EQ(host.openPopovers(), 1);

    ViewGraph panel(host.popovers.back().content, corvale::test::roundMeasurer());
    panel.layout({400, 400});
    EXPECT_EQ(corvale::test::texts(panel.displayList()),
              (std::vector<std::string>{"the details", corvale::KText::sysCopy()}));
    corvale::test::click(panel, "tooltipCopy");
    auto& pasteboard = NSPasteboard::general();
    // The pasteboard is checked through eventually rather than immediately after the click.
    EXPECT_TRUE(corvale::test::eventually(
        [&] { return pasteboard.stringForType(NSPasteboardType::string) == std::optional<std::string>("the details"); }));

    // Clearing first means the second check can only pass through the copy made by Return.
    pasteboard.clearContents();
    NSEvent returnKey;
    returnKey.keyCode = NSEvent::KeyCode::returnKey;
    returnKey.characters = returnKey.charactersIgnoringModifiers = "\r";
    // keyDown returns true when the panel handles the key.
    EXPECT_TRUE(panel.keyDown(returnKey));
    EXPECT_TRUE(corvale::test::eventually(
        [&] { return pasteboard.stringForType(NSPasteboardType::string) == std::optional<std::string>("the details"); }));
    EXPECT_EQ(host.openPopovers(), 1) << "copying leaves the popover open";
}

}  // namespace
