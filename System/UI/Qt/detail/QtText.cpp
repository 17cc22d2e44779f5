/*
 * Converts resolved fonts to QFonts and lays text out with QTextLayout into QtTextLines, which
 * records each line's start, length, top and natural width, and the size rounded up to whole
 * points. The same object serves drawing, hit testing, selection rectangles, word and grapheme
 * stepping and extraction of selected text, all using positions into the text with line feeds
 * already turned into line separators. linesOf keeps laid-out texts in a locked, bounded map keyed
 * by everything that affects layout, and snappedToPixels aligns a rectangle to device pixels.
 */
#include "System/UI/Qt/detail/QtText.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLine>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace sys::detail {

namespace {

QFont::Weight qtWeight(FontWeight weight) {
    switch (weight) {
    case FontWeight::ultraLight: return QFont::ExtraLight;
    case FontWeight::thin: return QFont::Thin;
    case FontWeight::light: return QFont::Light;
    case FontWeight::regular: return QFont::Normal;
    case FontWeight::medium: return QFont::Medium;
    case FontWeight::semibold: return QFont::DemiBold;
    case FontWeight::bold: return QFont::Bold;
    case FontWeight::heavy: return QFont::ExtraBold;
    case FontWeight::black: return QFont::Black;
    }
    // Reached only for a value outside the enumeration.
    return QFont::Normal;
}

}  // namespace

QFont qtFont(const Font::Resolved& resolved) {
    // Starting from the application font lets every attribute not set below follow the desktop's
    // choice.
    QFont font = QApplication::font();
    if (!resolved.family.empty()) {
        font.setFamily(QString::fromStdString(resolved.family));
    } else if (resolved.design == FontDesign::monospaced) {
        // The monospaced case replaces the whole font, and the size, weight and italic set below
        // still apply to it.
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    } else if (resolved.design == FontDesign::serif) {
        font.setStyleHint(QFont::Serif);
        font.setFamily("Serif");
    }
    // The pixel size is rounded and kept at least 1, so 0.4 becomes 1 and 13.6 becomes 14.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(resolved.size))));
    font.setWeight(qtWeight(resolved.weight));
    font.setItalic(resolved.italic);
    return font;
}

QtTextLines::QtTextLines(const std::string& text, const Font::Resolved& font, std::optional<double> width,
                         std::optional<int> lineLimit, double lineSpacing)
    : text_(QString::fromStdString(text)), font_(qtFont(font)), limit_(width) {
    // Qt's layout breaks lines at the line separator, not at a line feed.
    text_.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QFontMetricsF metrics(font_);
    lineHeight_ = metrics.lineSpacing();
    ascent_ = metrics.ascent();
    rightToLeft_ = text_.isRightToLeft();

    QTextLayout layout(text_, font_);
    QTextOption option;
    // With a width, lines wrap at words, or anywhere inside a word too long to fit; without one,
    // they break only at line separators.
    option.setWrapMode(width ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::ManualWrap);
    option.setTextDirection(rightToLeft_ ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // A line that is still valid once the limit is reached means more text remains, so the
        // text counts as cut; a limit of zero or less imposes none.
        if (lineLimit && *lineLimit > 0 && static_cast<int>(lines_.size()) == *lineLimit) {
            truncated_ = true;
            break;
        }
        // A negative width counts as 0, and 1e7 serves as an unbounded width.
        line.setLineWidth(width ? std::max(0.0, *width) : 1e7);
        lines_.push_back(Line{line.textStart(), line.textLength(), y, line.naturalTextWidth()});
        y += lineHeight_ + lineSpacing;
    }
    layout.endLayout();
    // Empty text still has one line, so its height is one line and not zero.
    if (lines_.empty()) lines_.push_back(Line{0, 0, 0, 0});  // an empty text is a blank line
    if (truncated_) {
        // The last line shows what it can of the rest, cut with "…".
        Line& last = lines_.back();
        QString rest = text_.mid(last.start);
        double room = width ? *width : 1e7;
        // The cut line takes in the rest of the text, so positions past the cut still fall inside
        // it.
        last.length = static_cast<int>(rest.size());
        last.naturalWidth = std::min(room, metrics.horizontalAdvance(metrics.elidedText(rest, Qt::ElideRight, room)));
    }
    for (const auto& line : lines_) width_ = std::max(width_, line.naturalWidth);
    // Whole points, so the width the text is drawn at is never narrower than it needs.
    width_ = std::ceil(width_ - 1e-6);
    // For example, a line height of 15.2 with 3 lines and spacing 2 gives 45.6 + 4 = 49.6, rounded
    // up to 50.
    height_ = std::ceil(lineHeight_ * static_cast<double>(lines_.size()) +
                        lineSpacing * static_cast<double>(lines_.size() - 1) - 1e-6);
}

QString QtTextLines::shown(std::size_t index, double width) const {
    const Line& line = lines_[index];
    QString content = text_.mid(line.start, line.length);
    const bool last = index + 1 == lines_.size();
    // The cut line is elided to the laid-out width, and to the drawing width only when the layout
    // had none.
    if (last && truncated_) content = QFontMetricsF(font_).elidedText(content, Qt::ElideRight, limit_.value_or(width));
    // Trailing spaces at a break take no room.
    while (!last && content.endsWith(QLatin1Char(' '))) content.chop(1);
    // A line separator ends a line (only a cut last line holds more than one).
    content.remove(QChar::LineSeparator);
    return content;
}

double QtTextLines::offset(const QString& content, double width, TextAlignment alignment) const {
    double lineWidth = std::min(QFontMetricsF(font_).horizontalAdvance(content), width);
    // Trailing means right in left-to-right text and leading means right in right-to-left text.
    // For example, a 120-wide line in a width of 200 starts at 40 when centred and at 80 toward
    // the right.
    bool towardRight = (alignment == TextAlignment::trailing) != rightToLeft_;
    return alignment == TextAlignment::center ? (width - lineWidth) / 2 : towardRight ? width - lineWidth : 0;
}

void QtTextLines::draw(QPainter& painter, double x, double y, double width, TextAlignment alignment) const {
    painter.setFont(font_);
    painter.setLayoutDirection(rightToLeft_ ? Qt::RightToLeft : Qt::LeftToRight);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        QString content = shown(i, width);
        // The baseline sits one ascent below the line's top.
        painter.drawText(QPointF(x + offset(content, width, alignment), y + lines_[i].y + ascent_), content);
    }
}

namespace {

// One shown line laid out on its own, its positions measured from its left edge whatever its
// direction.
class ShownLine {
public:
    ShownLine(const QString& content, const QFont& font, bool rightToLeft) : layout_(content, font) {
        // With AlignAbsolute, left stays left in right-to-left text, so cursor x positions are
        // measured from the left edge.
        QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        layout_.setTextOption(option);
        layout_.beginLayout();
        line_ = layout_.createLine();
        // Made wide enough that the shown line never wraps.
        if (line_.isValid()) line_.setLineWidth(1e7);
        layout_.endLayout();
    }
    double x(int position) const { return line_.isValid() ? line_.cursorToX(position) : 0; }
    int position(double x) const { return line_.isValid() ? line_.xToCursor(x) : 0; }

private:
    QTextLayout layout_;
    QTextLine line_;
};

}  // namespace

std::size_t QtTextLines::lineAt(double y) const {
    std::size_t index = 0;
    while (index + 1 < lines_.size() && y >= lines_[index + 1].y) ++index;
    return index;
}

int QtTextLines::positionAt(QPointF point, double width, TextAlignment alignment) const {
    // Points above the text map to its start and points below it to its end.
    if (point.y() < 0) return 0;
    if (point.y() >= height_) return length();
    const std::size_t index = lineAt(point.y());
    const QString content = shown(index, width);
    ShownLine line(content, font_, rightToLeft_);
    // The alignment offset is removed before hit testing, and the result is kept within the shown
    // characters.
    int within = std::clamp(line.position(point.x() - offset(content, width, alignment)), 0, static_cast<int>(content.size()));
    // The "…" of a cut text stands for all that is cut.
    if (truncated_ && index + 1 == lines_.size() && content.endsWith(QChar(0x2026)) && within == content.size()) {
        return length();
    }
    // Shown content loses characters only at its end, so its index added to the line's start is a
    // position in the whole text.
    return std::min(lines_[index].start + within, length());
}

std::vector<QRectF> QtTextLines::rangeRects(int from, int to, double width, TextAlignment alignment) const {
    std::vector<QRectF> rects;
    if (from > to) std::swap(from, to);
    if (from == to) return rects;
    const double space = QFontMetricsF(font_).horizontalAdvance(QLatin1Char(' '));
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        const bool last = i + 1 == lines_.size();
        // The last line owns everything to the end of the text, including what the cut hides.
        const int end = last ? length() : line.start + line.length;
        if (to <= line.start || from >= end) continue;
        const QString content = shown(i, width);
        const int size = static_cast<int>(content.size());
        ShownLine shape(content, font_, rightToLeft_);
        const double left = offset(content, width, alignment);
        double x0 = shape.x(std::clamp(from - line.start, 0, size));
        double x1 = shape.x(std::clamp(to - line.start, 0, size));
        if (x0 > x1) std::swap(x0, x1);
        // The break at the line's end is selected too.
        if (!last && to > line.start + size) {
            if (rightToLeft_) x0 -= space;
            else x1 += space;
        }
        // Each rectangle reaches down to the next line's top, so the line spacing between lines is
        // highlighted too.
        const double bottom = last ? line.y + lineHeight_ : lines_[i + 1].y;
        rects.emplace_back(QPointF(left + x0, line.y), QPointF(left + x1, bottom));
    }
    return rects;
}

std::pair<int, int> QtTextLines::wordAt(int position) const {
    position = std::clamp(position, 0, length());
    if (length() == 0) return {0, 0};
    // At the very end, the word before.
    if (position == length()) --position;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text_);
    // Stepping back from position + 1 finds the start of the word that contains the position. For
    // example, in "hello world" position 7 gives 6 going back from 8 and 11 going forward from 7,
    // so the word is 6..11.
    finder.setPosition(position + 1);
    int start = finder.toPreviousBoundary();
    finder.setPosition(position);
    int end = finder.toNextBoundary();
    if (start < 0) start = 0;
    // When the finder reports no boundary (−1), the text's ends are used.
    if (end < 0) end = length();
    return {start, end};
}

QString QtTextLines::textBetween(int from, int to) const {
    if (from > to) std::swap(from, to);
    from = std::clamp(from, 0, length());
    to = std::clamp(to, 0, length());
    QString between = text_.mid(from, to - from);
    // Separators are turned back into line feeds, so copied text keeps its original breaks.
    between.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return between;
}

int QtTextLines::step(int position, bool forward, bool byWord) const {
    QTextBoundaryFinder finder(byWord ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Grapheme, text_);
    finder.setPosition(std::clamp(position, 0, length()));
    int next = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
    if (byWord) {
        // A word step skips the spaces and stops at the far edge of a word.
        while (next > 0 && next < length() &&
               !(finder.boundaryReasons() & (forward ? QTextBoundaryFinder::EndOfItem : QTextBoundaryFinder::StartOfItem))) {
            next = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
        }
    }
    // −1 means there is no boundary in that direction, which clamps to the end or the start.
    if (next < 0) return forward ? length() : 0;
    return next;
}

namespace {

// Texts laid out by Qt, kept between frames. Bounded, and keyed by the application font too,
// which an unnamed family stands for. Locked, as snapshots may paint off the main thread.
struct TextKey {
    std::string text;
    Font::Resolved font;
    double width;
    std::optional<int> lineLimit;
    double lineSpacing;
    QString applicationFont;
    bool operator<(const TextKey& other) const {
        // Each font field is compared on its own, so Font::Resolved needs no ordering of its own.
        return std::tie(text, font.family, font.size, font.weight, font.design, font.italic, width, lineLimit, lineSpacing,
                        applicationFont) < std::tie(other.text, other.font.family, other.font.size, other.font.weight,
                                                    other.font.design, other.font.italic, other.width, other.lineLimit,
                                                    other.lineSpacing, other.applicationFont);
    }
};

}  // namespace

QtTextLines linesOf(const display::Text& text) {
    constexpr std::size_t kept = 1024;
    static std::mutex mutex;
    static std::map<TextKey, QtTextLines> laidOut;
    // The layout is given the rectangle's width plus half a point, and the application font's key
    // makes any change to that font miss the old entries.
    TextKey key{text.text, text.font, text.rect.size.width + 0.5, text.lineLimit, text.lineSpacing, QApplication::font().key()};
    std::lock_guard lock(mutex);
    auto found = laidOut.find(key);
    // The caller gets its own copy of the stored layout.
    if (found != laidOut.end()) return found->second;
    // At the bound the whole map is emptied, instead of evicting a single entry.
    if (laidOut.size() >= kept) laidOut.clear();
    return laidOut.emplace(key, QtTextLines(text.text, text.font, key.width, text.lineLimit, text.lineSpacing)).first->second;
}

QRectF snappedToPixels(const QPainter& painter, const CGRect& r) {
    QRectF rect(r.origin.x, r.origin.y, r.size.width, r.size.height);
    const QTransform& t = painter.deviceTransform();
    // Only translations and scales are snapped, and any rotation or shear leaves the rectangle as
    // it is.
    if (t.type() > QTransform::TxScale) return rect;
    QRectF device = t.mapRect(rect);
    // For example, device edges at 10.4 and 50.6 become 10 and 51 before they are mapped back.
    QRectF rounded(QPointF(std::round(device.left()), std::round(device.top())),
                   QPointF(std::round(device.right()), std::round(device.bottom())));
    return t.inverted().mapRect(rounded);
}

}  // namespace sys::detail
