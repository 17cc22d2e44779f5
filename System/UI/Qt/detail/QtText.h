#pragma once

// Internal to System/UI/Qt: text laid out with Qt's text layout, one way for measuring and
// drawing, so what is drawn is what was measured.

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <optional>
#include <string>
#include <vector>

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

private:
    struct Line {
        int start;
        int length;
        double y;
        double naturalWidth;
    };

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

}  // namespace sys::detail
