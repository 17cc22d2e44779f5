/*
 * Shows declarative views in real Qt windows and checks what reaches Qt: sizes, focus,
 * display-list text, clicks, keys, wheel scrolling, tooltips, popovers, an animated preview and
 * spinner repaints. Each test shows a root with show() and waits for pending passes with settle().
 * It then acts through Qt events or the view graph and polls with waitFor, since updates land on
 * later turns of the event loop. centre() turns an accessibility identifier into a click point.
 * One plain test checks popupPosition's screen-edge rules from a table.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMovie>
#include <QToolTip>
#include <QWheelEvent>
#include <memory>
#include <string>
#include <vector>

#include "System/AppKit/NSImage.h"
#include "System/AppKit/NSWindow.h"
#include "System/AppKit/Qt/QtViewPeer.h"
#include "System/AppKit/Qt/QtWindowPeer.h"
#include "System/UI/NSHostingView.h"
#include "System/UI/PlatformTextField.h"
#include "System/UI/QLPreviewView.h"
#include "System/UI/Qt/QtHostingWidget.h"
#include "System/UI/Qt/QtPreviewWidget.h"
#include "System/UI/Qt/detail/QtPopupPlacement.h"
#include "System/UI/Views.h"
#include "tests/System/UI/Qt/GuideSample.h"
#include "tests/System/UI/Qt/HostingFixture.h"

namespace {

using namespace sys;

constexpr auto windowStyle = NSWindowStyleMask::titled | NSWindowStyleMask::closable | NSWindowStyleMask::miniaturizable |
                             NSWindowStyleMask::resizable | NSWindowStyleMask::fullSizeContentView;

using Shown = corvale::test::ShownView;

class QtHostingTest : public corvale::test::HostingWindowFixture {
protected:
    Shown show(View root, NSSize content = {800, 800}) { return showHosted(std::move(root), content, windowStyle); }
    // True once no pass is pending, false if waitFor gives up first; tests assert on it before
    // reading frames or the display list.
    static bool settle(Shown& shown) {
        return waitFor([&] { return !shown.view->hasPendingPass(); });
    }
    // Strings of the Text items in the current display list, in list order; other item kinds are
    // skipped.
    static std::vector<std::string> shownTexts(Shown& shown) {
        std::vector<std::string> found;
        for (const auto& item : shown.view->displayList().items) {
            if (auto* t = std::get_if<display::Text>(&item)) found.push_back(t->text);
        }
        return found;
    }
    static bool showsText(Shown& shown, const std::string& text) {
        auto texts = shownTexts(shown);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // Centre of the graph's frame for an identifier, truncated to whole pixels: origin (10, 20)
    // and size (60, 21) give (40, 30). An unknown name fails the expectation and yields QPoint().
    static QPoint centre(Shown& shown, const std::string& name) {
        auto frame = shown.view->graph().frame(name);
        EXPECT_TRUE(frame) << name;
        return frame ? QPoint(static_cast<int>(frame->origin.x + frame->size.width / 2), static_cast<int>(frame->origin.y + frame->size.height / 2))
                     : QPoint();
    }
};

TEST_F(QtHostingTest, TheRootViewIsTheWindowsContentAndIsPainted) {
    auto overlay = std::make_shared<corvale::test::SampleOverlay>();
    auto shown = show(corvale::test::SampleGuide{overlay, corvale::test::samplePicture()});
    // Asked for 800 by 800, the window takes the root's fixed 900 by 800 frame.
    EXPECT_EQ(shown.window->contentRect(shown.window->frame()).size, (NSSize{900, 800}));
    EXPECT_EQ(shown.widget->size(), QSize(900, 800));
    EXPECT_EQ(shown.widget->window(), QtWindowPeer::widgetOf(*shown.window));
    QImage grabbed = shown.widget->grab().toImage();
    ASSERT_FALSE(grabbed.isNull());
    // The window's background where nothing is drawn (light: #ECECEC).
    EXPECT_EQ(QColor(grabbed.pixel(grabbed.width() - 30, grabbed.height() - 5)), QColor(0xEC, 0xEC, 0xEC));
    // If the widget has focus, the hosting view must have become first responder.
    EXPECT_TRUE(waitFor([&] { return !shown.widget->hasFocus() || shown.window->firstResponder() == shown.view.get(); }));
}

// Counts body evaluations through a shared int so the test can count passes; evaluations must be
// set at construction, since body dereferences it.
struct Counter {
    std::shared_ptr<int> evaluations;
    State<int> count{0};
    State<std::string> name{"Ada"};
    FocusState<bool> nameFocused{};
    View body() const {
        ++*evaluations;
        return VStack({Text("count " + std::to_string(*count)),
                       Button([this] { count.set(*count + 1); }, Text("Add")).keyboardShortcut(KeyboardShortcut::defaultAction())
                           .accessibilityIdentifier("add")
                           .help("Adds one"),
                       TextField("Name", name.binding()).focused(nameFocused.binding()).frame(200, std::nullopt),
                       Text("hello " + *name), Text(*nameFocused ? "focused" : "not focused")});
    }
};

TEST_F(QtHostingTest, PressesAndReturnRunTheButtonAndChangesInOneTurnMakeOnePass) {
    auto evaluations = std::make_shared<int>(0);
    auto shown = show(Counter{evaluations});
    ASSERT_TRUE(settle(shown));
    // Taken after settling, so only evaluations caused by the presses below are counted.
    const int before = *evaluations;
    QTest::mouseClick(shown.widget, Qt::LeftButton, {}, centre(shown, "add"));
    ASSERT_TRUE(waitFor([&] { return showsText(shown, "count 1"); }));
    // Three presses before the loop turns: one evaluation, one pass.
    auto& graph = shown.view->graph();
    auto add = graph.frame("add");
    // Pressed through the graph three times without returning to the event loop, so all three
    // changes land before any pass runs.
    for (int i = 0; i < 3; ++i) {
        graph.mouseDown({add->origin.x + 2, add->origin.y + 2});
        graph.mouseUp({add->origin.x + 2, add->origin.y + 2});
    }
    const int painted = shown.widget->paintCount();
    // A new paint plus no pending pass means the batched change has been drawn.
    ASSERT_TRUE(waitFor([&] { return shown.widget->paintCount() > painted && !shown.view->hasPendingPass(); }));
    EXPECT_TRUE(showsText(shown, "count 4"));
    // One evaluation for the first click and one for the batch of three: 1 + 3 = 4 is shown after
    // just two more evaluations.
    EXPECT_EQ(*evaluations, before + 2);
    // Return presses the default button.
    shown.widget->setFocus();
    QTest::keyClick(shown.widget, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return showsText(shown, "count 5"); }));
}

TEST_F(QtHostingTest, TextFieldsAreLineEditsOfTheWindowBoundToTheirText) {
    auto shown = show(Counter{std::make_shared<int>(0)});
    ASSERT_TRUE(settle(shown));
    // The field is expected as the hosting view's first platform subview.
    auto field = std::dynamic_pointer_cast<PlatformTextField>(shown.view->subviews().at(0));
    ASSERT_TRUE(field);
    auto* edit = qobject_cast<QLineEdit*>(dynamic_cast<QtViewPeer*>(field->peer())->widget());
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->parentWidget(), shown.widget);
    EXPECT_EQ(edit->text(), "Ada");
    EXPECT_EQ(edit->placeholderText(), "Name");
    // The 200-point frame on the field reaches the QLineEdit as its width.
    EXPECT_EQ(edit->width(), 200);
    // The person clicks into it and types: the focus and the text reach the views.
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->setFocus();
    ASSERT_TRUE(waitFor([&] { return showsText(shown, "focused"); }));
    EXPECT_EQ(shown.window->firstResponder(), field.get());
    // Selecting all first makes "Grace" replace "Ada" instead of being added to it.
    edit->selectAll();
    QTest::keyClicks(edit, "Grace");
    ASSERT_TRUE(waitFor([&] { return showsText(shown, "hello Grace"); }));
}

TEST_F(QtHostingTest, TheWheelScrollsAndTooltipsShowTheirHelp) {
    std::vector<View> rows;
    // Forty 30-point rows make 1200 points of content in a 300-point viewport, leaving room to
    // scroll.
    for (int i = 0; i < 40; ++i) rows.push_back(Text("row " + std::to_string(i)).frame(200, 30).accessibilityIdentifier("row" + std::to_string(i)));
    auto shown = show(ScrollView(VStack(HorizontalAlignment::center, 0, std::move(rows))).help("A list").frame(300, 300), {300, 300});
    ASSERT_TRUE(settle(shown));
    const CGFloat top = shown.view->graph().frame("row0")->origin.y;
    QPointF at(150, 150);
    // An angle delta of -240 is two standard 120-unit notches downwards. With no phase and no
    // inversion, the rows must move up by 96 points, 48 per notch.
    QWheelEvent wheel(at, shown.widget->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(shown.widget, &wheel);
    ASSERT_TRUE(waitFor([&] { return shown.view->graph().frame("row0")->origin.y == top - 96; }));

    // Sent straight to the widget at the scroll view's centre, where the ScrollView's help
    // applies.
    QHelpEvent help(QEvent::ToolTip, QPoint(150, 150), shown.widget->mapToGlobal(QPoint(150, 150)));
    QApplication::sendEvent(shown.widget, &help);
    EXPECT_EQ(QToolTip::text(), "A list");
}

TEST_F(QtHostingTest, ASnapshotIsTheViewAtTheScreensScale) {
    // No window: the view is sized to fit its 40 by 30 content and rendered offscreen.
    NSHostingView view(Color::blue().frame(40, 30));
    view.setFrameSize(view.fittingSize());
    // Scale 2 doubles each side: 40 by 30 points become 80 by 60 pixels.
    auto image = view.bitmapImage(2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelsWide(), 80u);
    EXPECT_EQ(image->pixelsHigh(), 60u);
}

// The animated image of the guide: a preview view of a GIF, as the kit's view makes it.
struct GifAnimation {
    std::string path;
    // Made once and set to start playing by itself; updateNSView only sets the item again on later
    // passes.
    std::shared_ptr<QLPreviewView> makeNSView() const {
        auto view = QLPreviewView::make(NSRect{}, QLPreviewView::Style::normal);
        view->setAutostarts(true);
        view->setPreviewItem(URL::fileURLWithPath(path));
        return view;
    }
    void updateNSView(QLPreviewView& view) const { view.setPreviewItem(URL::fileURLWithPath(path)); }
};

TEST_F(QtHostingTest, AnAnimatedImagePlaysScaledToFitAndPausesWhileHidden) {
    auto shown = show(View(GifAnimation{std::string(CORVALE_FIXTURES_DIR) + "/UI/blink.gif"}).frame(160, 90), {160, 90});
    ASSERT_TRUE(settle(shown));
    auto* peer = dynamic_cast<QtViewPeer*>(shown.view->subviews().at(0)->peer());
    auto* preview = dynamic_cast<QtPreviewWidget*>(peer->widget());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->size(), QSize(160, 90));
    ASSERT_TRUE(preview->movie());
    EXPECT_EQ(preview->movie()->frameCount(), 3);
    // 16 by 12 scaled into 160 by 90, in proportion.
    EXPECT_EQ(preview->movie()->scaledSize(), QSize(120, 90));
    // Polls until playing, then until the frame number moves, so frames really advance rather than
    // the state alone.
    ASSERT_TRUE(waitFor([&] { return preview->movie()->state() == QMovie::Running; }));
    const int frame = preview->movie()->currentFrameNumber();
    ASSERT_TRUE(waitFor([&] { return preview->movie()->currentFrameNumber() != frame; }));
    // Pausing on hide and resuming on show are checked at once, without a turn of the event loop.
    preview->hide();
    EXPECT_EQ(preview->movie()->state(), QMovie::Paused);
    preview->show();
    EXPECT_EQ(preview->movie()->state(), QMovie::Running);
}

// The label reports the bound state, so the test can see closing the popover set it back to false.
struct WithPopover {
    State<bool> shown{false};
    View body() const {
        return VStack({Button([this] { shown.set(true); }, Text("More")).accessibilityIdentifier("more")
                           .popover(shown.binding(), Text("Details").padding()),
                       Text(*shown ? "open" : "closed")});
    }
};

TEST_F(QtHostingTest, APopoverIsAPopupNextToItsAnchorAndClosingItResetsItsState) {
    auto shown = show(WithPopover{}, {300, 200});
    ASSERT_TRUE(settle(shown));
    QTest::mouseClick(shown.widget, Qt::LeftButton, {}, centre(shown, "more"));
    QWidget* popup = nullptr;
    // The popup is a visible top-level widget with the Qt::Popup flag; if several match, the last
    // one found is used.
    ASSERT_TRUE(waitFor([&] {
        for (auto* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && (widget->windowFlags() & Qt::Popup) == Qt::Popup) popup = widget;
        }
        return popup != nullptr;
    }));
    // The popover's content has its own hosting widget and display list inside the popup.
    auto* content = popup->findChild<QtHostingWidget*>();
    ASSERT_TRUE(content);
    EXPECT_TRUE(waitFor([&] {
        for (const auto& item : content->hostingView().displayList().items) {
            if (auto* t = std::get_if<display::Text>(&item); t && t->text == "Details") return true;
        }
        return false;
    }));
    // The popup must not start above the main hosting widget's top edge on screen.
    EXPECT_GE(popup->geometry().top(), shown.widget->mapToGlobal(QPoint(0, 0)).y());
    // Closing it through Qt must write false back through the binding, which the label then shows.
    popup->close();
    ASSERT_TRUE(waitFor([&] { return showsText(shown, "closed"); }));
}

// Popups stay on their anchor's screen: flipped to the other side where that fits, shifted
// along the screen's edge otherwise.
TEST(PopupPlacement, APopupStaysOnItsScreen) {
    const QRect screen(0, 0, 800, 600);
    const QSize size(200, 100);
    struct Case {
        const char* label;
        QRect anchor;
        int edge;
        QPoint corner;
    };
    // These cases show Edge::top placing the popup below the anchor, Edge::bottom above, leading
    // to its right, trailing to its left, and 0 below. First case: anchor centre 320 minus half of
    // 200 gives x 220, and y is the anchor's bottom, 120. At the right edge, 780 - 100 = 680 would
    // overflow 800, so x = 800 - 200 = 600. The tall anchor fits neither side, so y = 600 - 100 =
    // 500.
    const Case cases[] = {
        {"below, centred, where it fits", {300, 100, 40, 20}, 0, {220, 120}},
        {"at the left edge: shifted right", {5, 100, 40, 20}, 0, {0, 120}},
        {"at the right edge: shifted left", {770, 100, 20, 20}, Edge::top, {600, 120}},
        {"at the bottom: flipped above", {300, 560, 40, 20}, Edge::top, {220, 460}},
        {"asked above at the top: flipped below", {300, 10, 40, 20}, Edge::bottom, {220, 30}},
        {"beside, at the right edge: flipped to the left", {700, 300, 40, 20}, Edge::leading, {500, 260}},
        {"beside, at the left edge: flipped to the right", {20, 300, 40, 20}, Edge::trailing, {60, 260}},
        {"fits neither above nor below: shifted inside", {300, 50, 40, 500}, 0, {220, 500}},
        {"on a second screen to the right", {1700, 100, 40, 20}, 0, {1600, 120}},
    };
    for (const auto& c : cases) {
        // Anchors at x 800 or beyond lie on a second screen 1000 wide from x 800, so the last case
        // clamps to 1800 - 200 = 1600.
        const QRect on = c.anchor.left() >= 800 ? QRect(800, 0, 1000, 700) : screen;
        EXPECT_EQ(detail::popupPosition(c.anchor, size, c.edge, on), c.corner) << c.label;
    }
    // Larger than the screen: its top-left corner shows.
    EXPECT_EQ(detail::popupPosition({300, 100, 40, 20}, QSize(900, 700), 0, screen), QPoint(0, 0));
}

TEST_F(QtHostingTest, SpinnersKeepThePaintingGoing) {
    auto shown = show(ProgressView().frame(40, 40), {40, 40});
    const int painted = shown.widget->paintCount();
    // Nothing changes after showing, so the extra paints are expected from the running spinner
    // alone.
    EXPECT_TRUE(waitFor([&] { return shown.widget->paintCount() > painted + 5; }));
}

}  // namespace
