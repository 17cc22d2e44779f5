/*
 * Checks that text selection changes neither layout nor drawing, and that a hosting view adds
 * platform selectable-text subviews only while a desktop shows it. The layout test builds each
 * tree three ways (plain, with selection on, and with selection off then on) and compares frames
 * and drawn text items. The hosting tests put a toggling view in a window, let it settle after
 * each change, and collect the `PlatformSelectableText` subviews. Those leaves must sit in the
 * text's frame, flipped to the bottom edge, and carry exactly what is drawn.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "System/AppKit/NSWindow.h"
#include "System/Dispatch/RunLoop.h"
#include "System/UI/PlatformSelectableText.h"
#include "tests/System/AppKit/AppKitFixture.h"
#include "tests/System/UI/UITestSupport.h"

namespace {

using namespace sys;
using namespace std::chrono_literals;
using corvale::test::Laid;
using corvale::test::rect;
using corvale::test::text;

// Keeps the display list's text items in their drawing order.
std::vector<display::Text> drawnTexts(const DisplayList& list) {
    std::vector<display::Text> found;
    for (const auto& item : list.items) {
        if (auto* t = std::get_if<display::Text>(&item)) found.push_back(*t);
    }
    return found;
}

// Compares field by field, so a mismatch names both the field and the case.
void expectSameText(const display::Text& a, const display::Text& b, const std::string& label) {
    EXPECT_EQ(a.rect, b.rect) << label;
    EXPECT_EQ(a.text, b.text) << label;
    EXPECT_EQ(a.font, b.font) << label;
    EXPECT_EQ(a.color, b.color) << label;
    EXPECT_EQ(a.lineLimit, b.lineLimit) << label;
    EXPECT_EQ(a.alignment, b.alignment) << label;
    EXPECT_EQ(a.direction, b.direction) << label;
    EXPECT_EQ(a.lineSpacing, b.lineSpacing) << label;
}

// Text at the test font: a character is 10 wide and a line 25 high.
TEST(TextSelectionLayout, ASelectableTextIsLaidOutAndDrawnAsAPlainOne) {
    // Expected frames with the 10-wide characters and 25-high lines. "hello" in 200 by 200 is 50
    // by 25 at ((200-50)/2, (200-25)/2) = (75, 87.5). Two lines with a spacing of 6 are 25*2+6 =
    // 56 high, at (200-56)/2 = 72. A 70-wide frame centred in 200 starts at 65.
    const struct {
        const char* label;
        std::function<View(std::function<View(View)> selectable)> tree;
        CGSize proposal;
        CGRect frame;  // of the text named "t"
    } cases[] = {
        {"one line", [](auto s) { return s(text("hello").accessibilityIdentifier("t")); }, {200, 200}, rect(75, 87.5, 50, 25)},
        {"wraps to the proposal", [](auto s) { return s(text("hello world").accessibilityIdentifier("t")); }, {60, 200},
         rect(5, 75, 50, 50)},
        {"line spacing and colour", [](auto s) {
             return s(text("hello world").foregroundColor(Color::red()).accessibilityIdentifier("t")).lineSpacing(6);
         }, {60, 200}, rect(5, 72, 50, 56)},
        {"a line limit cuts it", [](auto s) { return s(text("aa bb cc dd").accessibilityIdentifier("t")).lineLimit(1); },
         {40, 200}, rect(5, 87.5, 30, 25)},
        {"centred, selection set on a stack around", [](auto s) {
             return s(VStack({text("aa bbbb").multilineTextAlignment(TextAlignment::center).accessibilityIdentifier("t"),
                              text("below")}));
         }, {50, 200}, rect(5, 58.5, 40, 50)},
        {"a fixed width, wrapped and full height", [](auto s) {
             return s(text("one two three").accessibilityIdentifier("t"))
                 .frame(70, std::nullopt, Alignment::leading())
                 .lineSpacing(6)
                 .fixedSize(false, true);
         }, {200, 200}, rect(65, 72, 70, 56)},
    };
    for (const auto& c : cases) {
        // The modifier wraps the named text or its stack. In `switchedOff` the later `enabled`
        // modifier encloses the earlier `disabled` one.
        Laid plain(c.tree([](View v) { return v; }), c.proposal);
        Laid selectable(c.tree([](View v) { return v.textSelection(TextSelectability::enabled); }), c.proposal);
        Laid switchedOff(c.tree([](View v) {
                             return v.textSelection(TextSelectability::disabled).textSelection(TextSelectability::enabled);
                         }),
                         c.proposal);
        EXPECT_EQ(plain["t"], c.frame) << c.label;
        EXPECT_EQ(selectable["t"], c.frame) << c.label;
        EXPECT_EQ(switchedOff["t"], c.frame) << c.label;
        auto expected = drawnTexts(plain.graph().displayList());
        for (auto* laid : {&selectable, &switchedOff}) {
            auto drawn = drawnTexts(laid->graph().displayList());
            ASSERT_EQ(drawn.size(), expected.size()) << c.label;
            for (std::size_t i = 0; i < drawn.size(); ++i) expectSameText(drawn[i], expected[i], c.label);
        }
    }
}

// Selection on the whole stack flips with the button. "not me" turns it off for itself, so at most
// one text is selectable.
struct Switchable {
    State<bool> selectable{true};
    View body() const {
        return VStack({text("pick me").accessibilityIdentifier("t"),
                       text("not me").textSelection(TextSelectability::disabled),
                       Button([this] { selectable.set(!selectable.get()); }, text("switch")).accessibilityIdentifier("switch")})
            .textSelection(selectable.get() ? TextSelectability::enabled : TextSelectability::disabled);
    }
};

class TextSelectionHostingTest : public corvale::test::AppKitFixture {
protected:
    std::shared_ptr<NSWindow> window;
    std::shared_ptr<NSHostingView> view;

    void host(View root) {
        window = NSWindow::make(NSRect{{0, 0}, {300, 200}}, NSWindowStyleMask::titled);
        view = std::make_shared<NSHostingView>(std::move(root));
        window->setContentView(view);
        window->makeKeyAndOrderFront();
        // A host that has not settled within 5 seconds fails the test here.
        ASSERT_TRUE(settle());
    }
    bool settle() {
        // A pass is pending until the run loop has laid out and drawn the view.
        return RunLoop::main().runUntil([&] { return !view->hasPendingPass(); }, 5s);
    }
    std::vector<std::shared_ptr<PlatformSelectableText>> leaves() const {
        std::vector<std::shared_ptr<PlatformSelectableText>> found;
        for (const auto& sub : view->subviews()) {
            if (auto leaf = std::dynamic_pointer_cast<PlatformSelectableText>(sub)) found.push_back(leaf);
        }
        return found;
    }
};

TEST_F(TextSelectionHostingTest, WithoutADesktopASelectableTextIsADrawingAlone) {
    host(Switchable{});
    // With no desktop, the selectable text adds no subview and is only drawn.
    EXPECT_TRUE(leaves().empty());
    EXPECT_TRUE(view->subviews().empty());
    auto texts = corvale::test::texts(view->displayList());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "pick me"), texts.end());
}

TEST_F(TextSelectionHostingTest, ShownByADesktopTheSelectableTextKeepsALeafInItsFrame) {
    host(Switchable{});
    view->setShownByDesktop(true);
    ASSERT_TRUE(settle());
    auto found = leaves();
    // "not me" is excluded by its own disabled modifier.
    ASSERT_EQ(found.size(), 1u) << "only the text under enabled selection";
    const CGRect frame = *view->graph().frame("t");
    EXPECT_EQ(found[0]->content.text, "pick me");
    EXPECT_EQ(found[0]->content.rect, frame);
    // Subviews stand from the bottom edge.
    EXPECT_EQ(found[0]->frame(), (NSRect{{frame.origin.x, view->frame().size.height - frame.origin.y - frame.size.height},
                                         frame.size}));
    // The text is still drawn by the tree, exactly as the leaf carries it.
    auto drawn = drawnTexts(view->displayList());
    auto same = std::find_if(drawn.begin(), drawn.end(), [](const display::Text& t) { return t.text == "pick me"; });
    ASSERT_NE(same, drawn.end());
    expectSameText(found[0]->content, *same, "drawn");

    // Selection switched off, then the desktop gone: no leaf is left behind.
    corvale::test::click(view->graph(), "switch");
    ASSERT_TRUE(settle());
    EXPECT_TRUE(leaves().empty());
    corvale::test::click(view->graph(), "switch");
    ASSERT_TRUE(settle());
    EXPECT_EQ(leaves().size(), 1u);
    view->setShownByDesktop(false);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(leaves().empty());
}

}  // namespace
