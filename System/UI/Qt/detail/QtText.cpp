#include "System/UI/Qt/detail/QtText.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLine>
#include <cmath>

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
    return QFont::Normal;
}

}  // namespace

QFont qtFont(const Font::Resolved& resolved) {
    QFont font = QApplication::font();
    if (!resolved.family.empty()) {
        font.setFamily(QString::fromStdString(resolved.family));
    } else if (resolved.design == FontDesign::monospaced) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    } else if (resolved.design == FontDesign::serif) {
        font.setStyleHint(QFont::Serif);
        font.setFamily("Serif");
    }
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
    option.setWrapMode(width ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::ManualWrap);
    option.setTextDirection(rightToLeft_ ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        if (lineLimit && *lineLimit > 0 && static_cast<int>(lines_.size()) == *lineLimit) {
            truncated_ = true;
            break;
        }
        line.setLineWidth(width ? std::max(0.0, *width) : 1e7);
        lines_.push_back(Line{line.textStart(), line.textLength(), y, line.naturalTextWidth()});
        y += lineHeight_ + lineSpacing;
    }
    layout.endLayout();
    if (lines_.empty()) lines_.push_back(Line{0, 0, 0, 0});  // an empty text is a blank line
    if (truncated_) {
        // The last line shows what it can of the rest, cut with "…".
        Line& last = lines_.back();
        QString rest = text_.mid(last.start);
        double room = width ? *width : 1e7;
        last.length = static_cast<int>(rest.size());
        last.naturalWidth = std::min(room, metrics.horizontalAdvance(metrics.elidedText(rest, Qt::ElideRight, room)));
    }
    for (const auto& line : lines_) width_ = std::max(width_, line.naturalWidth);
    // Whole points, so the width the text is drawn at is never narrower than it needs.
    width_ = std::ceil(width_ - 1e-6);
    height_ = std::ceil(lineHeight_ * static_cast<double>(lines_.size()) +
                        lineSpacing * static_cast<double>(lines_.size() - 1) - 1e-6);
}

void QtTextLines::draw(QPainter& painter, double x, double y, double width, TextAlignment alignment) const {
    QFontMetricsF metrics(font_);
    painter.setFont(font_);
    painter.setLayoutDirection(rightToLeft_ ? Qt::RightToLeft : Qt::LeftToRight);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        QString content = text_.mid(line.start, line.length);
        const bool last = i + 1 == lines_.size();
        if (last && truncated_) content = metrics.elidedText(content, Qt::ElideRight, limit_.value_or(width));
        // Trailing spaces at a break take no room.
        while (!last && content.endsWith(QLatin1Char(' '))) content.chop(1);
        content.replace(QChar::LineSeparator, QString());
        double lineWidth = std::min(metrics.horizontalAdvance(content), width);
        bool towardRight = (alignment == TextAlignment::trailing) != rightToLeft_;
        double offset = alignment == TextAlignment::center ? (width - lineWidth) / 2 : towardRight ? width - lineWidth : 0;
        painter.drawText(QPointF(x + offset, y + line.y + ascent_), content);
    }
}

}  // namespace sys::detail
