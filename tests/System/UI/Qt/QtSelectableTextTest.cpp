/*
 * Checks that a selectable Text becomes a QtSelectableText child of the hosting widget, placed
 * over its frame. It selects by keys, drags, double clicks and its context menu, and copies to the
 * clipboard, but never edits. Return passes on to the default button, while hover and help reach
 * the view tree. It also draws exactly like plain text until something is selected. leaf() finds
 * the widget among the hosting view's subviews. onFirstLine() turns a point on the text's first
 * line into widget coordinates for mouse events.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QToolTip>
#include <memory>
#include <string>

#include "System/AppKit/NSWindow.h"
#include "System/AppKit/Qt/QtViewPeer.h"
#include "System/UI/NSHostingView.h"
#include "System/UI/PlatformSelectableText.h"
#include "System/UI/Qt/QtHostingWidget.h"
#include "System/UI/Qt/QtSelectableText.h"
#include "System/UI/Views.h"
#include "tests/System/UI/Qt/HostingFixture.h"

namespace {

using namespace sys;

using Shown = corvale::test::ShownView;

class QtSelectableTextTest : public corvale::test::HostingWindowFixture {
protected:
    Shown show(View root, NSSize content = {400, 200}) {
        return showHosted(std::move(root), content, NSWindowStyleMask::titled | NSWindowStyleMask::closable);
    }
    // Polls until a PlatformSelectableText subview has a QtSelectableText widget; returns nullptr
    // if waitFor times out, which callers assert against.
    static QtSelectableText* leaf(Shown& shown) {
        QtSelectableText* found = nullptr;
        waitFor([&] {
            for (const auto& sub : shown.view->subviews()) {
                auto* peer = std::dynamic_pointer_cast<PlatformSelectableText>(sub) ? dynamic_cast<QtViewPeer*>(sub->peer()) : nullptr;
                if (peer) found = dynamic_cast<QtSelectableText*>(peer->widget());
            }
            return found != nullptr;
        });
        return found;
    }
    // Sent directly, so the exact pair of button and held buttons can be given, such as a move
    // with NoButton while LeftButton is held.
    static void mouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
    // The middle of the first line at `x` points into the text.
    static QPointF onFirstLine(Shown& shown, QtSelectableText* text, double x) {
        CGRect frame = *shown.view->graph().frame("t");
        // y + 6 lies within a 13-point first line; subtracting the widget's position converts
        // hosting-widget coordinates into the text widget's own.
        return QPointF(frame.origin.x + x, frame.origin.y + 6) - QPointF(text->pos());
    }
};

struct Sample {
    std::shared_ptr<int> presses;
    // false leaves the Text plain, the drawing the look test must match.
    bool selectable = true;
    View body() const {
        auto count = presses;
        View words = Text("Selectable words for copying").font(Font::system(13)).accessibilityIdentifier("t");
        return VStack({selectable ? words.textSelection(TextSelectability::enabled) : words,
                       Button([count] { ++*count; }, Text("Go")).keyboardShortcut(KeyboardShortcut::defaultAction())});
    }
};

TEST_F(QtSelectableTextTest, ASelectableTextIsALeafInItsFrameThatSelectsAndCopiesButNeverEdits) {
    auto presses = std::make_shared<int>(0);
    auto shown = show(Sample{presses});
    QtSelectableText* text = leaf(shown);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->parentWidget(), shown.widget);
    CGRect frame = *shown.view->graph().frame("t");
    // Each side is rounded to whole pixels to compare with the widget's integer geometry.
    EXPECT_EQ(text->geometry(), QRect(static_cast<int>(std::lround(frame.origin.x)), static_cast<int>(std::lround(frame.origin.y)),
                                      static_cast<int>(std::lround(frame.size.width)),
                                      static_cast<int>(std::lround(frame.size.height))));
    EXPECT_EQ(text->text(), "Selectable words for copying");
    EXPECT_TRUE(shown.widget->findChildren<QLineEdit*>().isEmpty()) << "no editor behind it";

    // Select all and copy, by the keys.
    QApplication::clipboard()->clear();
    text->setFocus();
    // Ctrl+A and Ctrl+C are handled by the focused widget itself.
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(text->selectedText(), "Selectable words for copying");
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Selectable words for copying");

    // Typing changes nothing; Return goes on to the default button.
    QTest::keyClicks(text, "xy");
    QTest::keyClick(text, Qt::Key_Backspace);
    EXPECT_EQ(text->text(), "Selectable words for copying");
    // The ignored keys leave the selection in place as well.
    EXPECT_EQ(text->selectedText(), "Selectable words for copying");
    QTest::keyClick(text, Qt::Key_Return);
    // Return is not consumed by the text and reaches Go's default shortcut exactly once.
    EXPECT_EQ(*presses, 1);

    // A drag from the start selects what it passes over.
    mouse(text, QEvent::MouseButtonPress, onFirstLine(shown, text, 0.5), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(text->hasSelectedText()) << "a press alone drops the selection";
    // The move carries no button of its own but has LeftButton held, as a real drag does.
    mouse(text, QEvent::MouseMove, onFirstLine(shown, text, 40), Qt::NoButton, Qt::LeftButton);
    mouse(text, QEvent::MouseButtonRelease, onFirstLine(shown, text, 40), Qt::LeftButton, Qt::NoButton);
    const QString dragged = text->selectedText();
    EXPECT_FALSE(dragged.isEmpty());
    EXPECT_TRUE(QString("Selectable words for copying").startsWith(dragged)) << dragged.toStdString();
    // Forty points from the start cover only a prefix, well short of the 28 characters.
    EXPECT_LT(dragged.size(), 20);
    // Shift and the arrow extend it by a character.
    QTest::keyClick(text, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(text->selectedText().size(), dragged.size() + 1);

    // A double click selects the word under it, a drag after it whole words.
    const double intoWords = frame.size.width * 13 / 28;  // about the middle of "words"
    // Press, release, then double click: the order a real double click arrives in.
    mouse(text, QEvent::MouseButtonPress, onFirstLine(shown, text, intoWords), Qt::LeftButton, Qt::LeftButton);
    mouse(text, QEvent::MouseButtonRelease, onFirstLine(shown, text, intoWords), Qt::LeftButton, Qt::NoButton);
    mouse(text, QEvent::MouseButtonDblClick, onFirstLine(shown, text, intoWords), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(text->selectedText(), "words");
    // About 21/28 of the width lands in "copying", so the word-wise drag extends to its end.
    mouse(text, QEvent::MouseMove, onFirstLine(shown, text, frame.size.width * 21 / 28), Qt::NoButton, Qt::LeftButton);
    mouse(text, QEvent::MouseButtonRelease, onFirstLine(shown, text, frame.size.width * 21 / 28), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(text->selectedText(), "words for copying");

    // The context menu: Copy while something is selected, and Select All.
    std::unique_ptr<QMenu> menu(text->createContextMenu());
    QAction* copy = nullptr;
    QAction* all = nullptr;
    for (QAction* action : menu->actions()) {
        // remove('&') drops mnemonic markers, so labels compare on their visible text.
        if (action->text().remove('&') == "Copy") copy = action;
        if (action->text().remove('&') == "Select All") all = action;
    }
    ASSERT_TRUE(copy && all);
    // Copy is enabled because the word selection is still there.
    EXPECT_TRUE(copy->isEnabled());
    all->trigger();
    EXPECT_EQ(text->selectedText(), "Selectable words for copying");
    QApplication::clipboard()->clear();
    copy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "Selectable words for copying");
}

struct Hovered {
    std::shared_ptr<bool> hovering;
    View body() const {
        auto flag = hovering;
        return Text("Point at me")
            .accessibilityIdentifier("t")
            .textSelection(TextSelectability::enabled)
            .help("A tip")
            .onHover([flag](bool inside) { *flag = inside; });
    }
};

TEST_F(QtSelectableTextTest, ThePointerOverASelectableTextStillReachesTheTreeForHoverAndHelp) {
    auto hovering = std::make_shared<bool>(false);
    auto shown = show(Hovered{hovering});
    QtSelectableText* text = leaf(shown);
    ASSERT_TRUE(text);
    const QPointF at = onFirstLine(shown, text, 5);
    // A buttonless move over the leaf must still reach the tree's onHover.
    mouse(text, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(*hovering);
    // Help on the leaf is answered with the tree's help text.
    QHelpEvent help(QEvent::ToolTip, at.toPoint(), text->mapToGlobal(at.toPoint()));
    QApplication::sendEvent(text, &help);
    EXPECT_EQ(QToolTip::text(), "A tip");
}

TEST_F(QtSelectableTextTest, ASelectableTextLooksExactlyLikeAPlainOneUntilSomethingIsSelected) {
    auto plain = show(Sample{std::make_shared<int>(0), false});
    auto selectable = show(Sample{std::make_shared<int>(0), true});
    QtSelectableText* text = leaf(selectable);
    ASSERT_TRUE(text);
    // Plain text needs no platform subview; the hosting widget draws it.
    EXPECT_TRUE(plain.view->subviews().empty());
    const QImage before = selectable.widget->grab().toImage();
    // Before any selection the two grabs are equal pixel for pixel.
    EXPECT_EQ(before, plain.widget->grab().toImage());

    text->setFocus();
    text->selectAll();
    const QImage after = selectable.widget->grab().toImage();
    after.save(QString::fromStdString(std::string(CORVALE_BUILD_DIR) + "/selectable-text.png"));
    // The highlight lies over the text's frame, and only there.
    CGRect frame = *selectable.view->graph().frame("t");
    const QRect inside(static_cast<int>(frame.origin.x), static_cast<int>(frame.origin.y), static_cast<int>(frame.size.width),
                       static_cast<int>(frame.size.height));
    int changedInside = 0, changedOutside = 0;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (after.pixel(x, y) == before.pixel(x, y)) continue;
            (inside.adjusted(-2, -2, 2, 2).contains(x, y) ? changedInside : changedOutside)++;
        }
    }
    // More than half the frame's area must change, so a 200 by 16 frame needs over 1600 changed
    // pixels.
    EXPECT_GT(changedInside, inside.width() * inside.height() / 2);
    EXPECT_EQ(changedOutside, 0);
    const QColor highlight = text->palette().color(QPalette::Active, QPalette::Highlight);
    // The pixel just inside the frame's top-left corner must be exactly the palette's active
    // highlight colour.
    EXPECT_EQ(QColor(after.pixel(inside.left() + 1, inside.top() + 1)), highlight) << "above the letters";
}

}  // namespace
