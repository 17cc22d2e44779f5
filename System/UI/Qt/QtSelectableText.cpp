/*
 * A widget laid over text that the host draws, which keeps a selection as two character positions,
 * anchor_ and cursor_, in the text's QtTextLines layout. The pointer and key handlers map points
 * or steps to positions and call select, which repaints only when something changed. paintEvent
 * fills the selection's rectangles and draws the selected glyphs again, clipped to them. Until
 * setContent has supplied lines_, most handlers ignore their events or pass them on. A selection
 * that has just been finished or changed by a key is also published to X11's primary selection.
 */
#include "System/UI/Qt/QtSelectableText.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace sys {

namespace {

// Only the rectangle's size is compared, so text that moves without changing size keeps its
// layout.
bool sameLayout(const display::Text& a, const display::Text& b) {
    return a.text == b.text && a.font == b.font && a.rect.size == b.rect.size && a.lineLimit == b.lineLimit &&
           a.lineSpacing == b.lineSpacing;
}

}  // namespace

QtSelectableText::QtSelectableText(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    // Moves without a button are passed on, so hover under the text still reaches the tree;
    // Qt drops them at a widget that does not track the pointer.
    setMouseTracking(true);
}

void QtSelectableText::setContent(const display::Text& content) {
    const bool newText = content.text != content_.text;
    // The first content is always laid out, because lines_ is still empty then.
    const bool relaid = !lines_ || !sameLayout(content, content_);
    content_ = content;
    if (relaid) lines_ = detail::linesOf(content_);
    if (newText) {
        // Positions in the old text mean nothing in the new one, so the selection and any word
        // drag are reset.
        anchor_ = cursor_ = 0;
        wordDrag_.reset();
        setAccessibleName(QString::fromStdString(content_.text));
    }
    update();
}

QString QtSelectableText::text() const { return QString::fromStdString(content_.text); }

QString QtSelectableText::selectedText() const { return lines_ ? lines_->textBetween(anchor_, cursor_) : QString(); }

void QtSelectableText::selectAll() {
    if (lines_) select(0, lines_->length());
    publishPrimary();
}

void QtSelectableText::copy() const {
    if (hasSelectedText()) QApplication::clipboard()->setText(selectedText(), QClipboard::Clipboard);
}

QMenu* QtSelectableText::createContextMenu() {
    auto* menu = new QMenu(this);
    // Qt's own texts for a read-only text's menu, translated with Qt where it is.
    QAction* copyAction = menu->addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"), [this] { copy(); });
    // The shortcut is only shown in the menu, because keyPressEvent handles the key itself.
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelectedText());
    menu->addSeparator();
    QAction* all = menu->addAction(QCoreApplication::translate("QWidgetTextControl", "Select All"), [this] { selectAll(); });
    all->setShortcut(QKeySequence::SelectAll);
    // Disabled for empty text and before any content has been set.
    all->setEnabled(lines_ && lines_->length() > 0);
    return menu;
}

CGRect QtSelectableText::textRect() const {
    CGRect rect = content_.rect;
    // content_.rect is in the host's coordinates. For example, text at (40,10) in a widget placed
    // at (30,0) lies at (10,10) here.
    rect.origin.x -= x();
    rect.origin.y -= y();
    return rect;
}

int QtSelectableText::positionAt(const QPointF& point) const {
    if (!lines_) return 0;
    const CGRect rect = textRect();
    // The point is made relative to the text's top-left corner before the layout maps it to a
    // position.
    return lines_->positionAt(point - QPointF(rect.origin.x, rect.origin.y), rect.size.width, content_.alignment);
}

void QtSelectableText::select(int anchor, int cursor) {
    // A drag that stays on the same position causes no repaint.
    if (anchor == anchor_ && cursor == cursor_) return;
    anchor_ = anchor;
    cursor_ = cursor;
    update();
}

void QtSelectableText::publishPrimary() const {
    auto* clipboard = QApplication::clipboard();
    // Skipped on platforms whose clipboard has no primary selection.
    if (hasSelectedText() && clipboard->supportsSelection()) clipboard->setText(selectedText(), QClipboard::Selection);
}

bool QtSelectableText::event(QEvent* event) {
    // Copy and Select All belong to the selection while it has the focus, before any menu's
    // shortcut takes them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
            // Accepting the override makes Qt deliver these keys to keyPressEvent instead of
            // firing a shortcut.
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void QtSelectableText::paintEvent(QPaintEvent*) {
    // The host draws the text itself, so with nothing selected there is nothing to paint.
    if (!lines_ || !hasSelectedText()) return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const CGRect rect = textRect();
    // Snapped to device pixels so the highlight and the redrawn glyphs line up with the host's
    // drawing.
    const QRectF at = detail::snappedToPixels(painter, rect);
    QPainterPath covered;
    for (const QRectF& part : lines_->rangeRects(anchor_, cursor_, rect.size.width, content_.alignment)) {
        covered.addRect(part.translated(at.topLeft()));
    }
    // An unfocused selection stays, in the quieter colours.
    const auto group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    painter.fillPath(covered, palette().color(group, QPalette::Highlight));
    // The selected characters drawn again over the highlight, exactly where the tree drew them.
    painter.setClipPath(covered);
    painter.setPen(palette().color(group, QPalette::HighlightedText));
    lines_->draw(painter, at.x(), at.y(), rect.size.width, content_.alignment);
}

void QtSelectableText::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const int position = positionAt(event->position());
    wordDrag_.reset();
    // With Shift the existing anchor is kept, so the click extends the selection.
    if (event->modifiers() & Qt::ShiftModifier) select(anchor_, position);
    else select(position, position);
    event->accept();
}

void QtSelectableText::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return event->ignore();  // on to the hosting widget
    const int position = positionAt(event->position());
    if (wordDrag_ && lines_) {
        // For example, after a double click on word 10..15, dragging into word 20..24 selects
        // 10..24, while dragging into word 3..7 selects from 15 back to 3.
        auto word = lines_->wordAt(position);
        if (position < wordDrag_->first) select(wordDrag_->second, word.first);
        else select(wordDrag_->first, std::max(word.second, wordDrag_->second));
    } else {
        select(anchor_, position);
    }
    event->accept();
}

void QtSelectableText::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // Published on release, so the primary selection holds the finished drag rather than each step
    // of it.
    publishPrimary();
    event->accept();
}

void QtSelectableText::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !lines_) return QWidget::mouseDoubleClickEvent(event);
    // The clicked word is remembered for the moves that follow, until the next press clears it.
    wordDrag_ = lines_->wordAt(positionAt(event->position()));
    select(wordDrag_->first, wordDrag_->second);
    publishPrimary();
    event->accept();
}

void QtSelectableText::keyPressEvent(QKeyEvent* event) {
    // Before any content exists every key goes on to the host.
    if (!lines_) return event->ignore();
    if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::SelectNextChar) || event->matches(QKeySequence::SelectPreviousChar) ||
               event->matches(QKeySequence::SelectNextWord) || event->matches(QKeySequence::SelectPreviousWord)) {
        const bool forward = event->matches(QKeySequence::SelectNextChar) || event->matches(QKeySequence::SelectNextWord);
        const bool byWord = event->matches(QKeySequence::SelectNextWord) || event->matches(QKeySequence::SelectPreviousWord);
        // Only the cursor moves, so repeated presses grow or shrink the selection from a fixed
        // anchor.
        select(anchor_, lines_->step(cursor_, forward, byWord));
        publishPrimary();
    } else if (event->matches(QKeySequence::SelectStartOfDocument) || event->matches(QKeySequence::SelectStartOfLine)) {
        // The whole text counts as one line here, so start of line and start of document both mean
        // position 0.
        select(anchor_, 0);
        publishPrimary();
    } else if (event->matches(QKeySequence::SelectEndOfDocument) || event->matches(QKeySequence::SelectEndOfLine)) {
        select(anchor_, lines_->length());
        publishPrimary();
    } else {
        // Not ours: Return still presses the default button, Escape still closes a popover.
        return event->ignore();
    }
    event->accept();
}

void QtSelectableText::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createContextMenu();
    // The menu deletes itself once closed, and popup returns without waiting for it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void QtSelectableText::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Repainted so the selection switches between the active and inactive palette colours.
    update();
}

void QtSelectableText::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

}  // namespace sys
