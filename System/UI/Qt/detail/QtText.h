#pragma once

// Internal to System/UI/Qt: text laid out with Qt's text layout, one way for measuring and
// drawing, so what is drawn is what was measured.

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QRectF>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "System/UI/DisplayList.h"
#include "System/UI/Font.h"
#include "System/UI/Styles.h"

class QPainter;

namespace sys::detail {

// The Qt font of a resolved font: the application font's family when none is named; a point
// of the views is one of Qt's logical pixels.
QFont qtFont(const Font::Resolved& font);

// Text broken into lines at word boundaries (anywhere a word is wider than the width),
// shaped by Qt (fallback fonts for emoji and CJK, bidirectional runs).
class QtTextLines {
public:
    QtTextLines(const std::string& text, const Font::Resolved& font, std::optional<double> width,
                std::optional<int> lineLimit, double lineSpacing = 0);

    double width() const { return width_; }
    double height() const { return height_; }
    int lineCount() const { return static_cast<int>(lines_.size()); }
    bool truncated() const { return truncated_; }

    // Draws the lines in a rectangle, aligned as asked (leading and trailing follow the text's
    // direction); the last line of a cut text ends with "…".
    void draw(QPainter& painter, double x, double y, double width, TextAlignment alignment) const;

    // Selecting, with the lines drawn as draw() draws them at (0, 0) in `width`. Positions are
    // between characters of the text, 0 to length() (UTF-16 units, as Qt counts them).
    int length() const { return static_cast<int>(text_.size()); }
    // The position nearest to a point: above the text its start, below it its end.
    int positionAt(QPointF point, double width, TextAlignment alignment) const;
    // Where the text between two positions is drawn, a rectangle a line; a selection that runs
    // on past a line's end covers a space's width after it.
    std::vector<QRectF> rangeRects(int from, int to, double width, TextAlignment alignment) const;
    // The word (or the run of other characters) around a position.
    std::pair<int, int> wordAt(int position) const;
    // The text between two positions, line feeds as given.
    QString textBetween(int from, int to) const;
    // The next or previous position a person's step moves to (by character or by word).
    int step(int position, bool forward, bool byWord) const;

private:
    struct Line {
        int start;
        int length;
        double y;
        double naturalWidth;
    };

    // The characters a line shows, and how far its start stands from the rectangle's left.
    QString shown(std::size_t line, double width) const;
    double offset(const QString& shown, double width, TextAlignment alignment) const;
    // The line under a height, clamped to the first and the last.
    std::size_t lineAt(double y) const;

    QString text_;
    QFont font_;
    std::vector<Line> lines_;
    double width_ = 0;
    double height_ = 0;
    double lineHeight_ = 0;
    double ascent_ = 0;
    bool truncated_ = false;
    bool rightToLeft_ = false;
    std::optional<double> limit_;
};

// The lines of a display list's text, laid out as the painter lays them out (kept between
// frames: shaping is the dearest part of drawing text).
QtTextLines linesOf(const display::Text& text);

// A rectangle with its edges on the painter's device pixels (where its transform only moves
// and scales).
QRectF snappedToPixels(const QPainter& painter, const CGRect& rect);

}  // namespace sys::detail
