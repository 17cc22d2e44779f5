#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "System/UI/DisplayList.h"
#include "System/UI/Qt/detail/QtText.h"

class QMenu;

namespace sys {

// The widget of a selectable text (PlatformSelectableText): a child of the hosting widget,
// over the text the hosting widget draws. It takes the pointer and the keys for selecting
// (a drag selects, a double click a word and a drag after it by words, Shift with a click or
// the arrows extends, Ctrl+A selects all, Ctrl+C copies), offers Copy and Select All on a
// right click and paints the selection over the text. It never edits the text; the keys it
// has no use for (Return, Escape, ...) go on to the hosting widget.
class QtSelectableText : public QWidget {
public:
    explicit QtSelectableText(QWidget* parent);

    // The text as the tree draws it, in the hosting widget's coordinates. A new text drops the
    // selection.
    void setContent(const display::Text& content);
    QString text() const;
    QString selectedText() const;
    bool hasSelectedText() const { return anchor_ != cursor_; }
    void selectAll();
    // Puts the selection on the desktop's clipboard.
    void copy() const;
    // The menu a right click opens: Copy and Select All. The caller owns it.
    QMenu* createContextMenu();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The text's rectangle in this widget's coordinates.
    CGRect textRect() const;
    int positionAt(const QPointF& point) const;
    void select(int anchor, int cursor);
    // X11's primary selection follows what is selected, as in every desktop text.
    void publishPrimary() const;

    display::Text content_;
    std::optional<detail::QtTextLines> lines_;
    int anchor_ = 0;
    int cursor_ = 0;
    // After a double click, a drag selects whole words from the word clicked.
    std::optional<std::pair<int, int>> wordDrag_;
};

}  // namespace sys
