#include "System/UI/Qt/detail/QtSymbols.h"

#include <QPainterPathStroker>
#include <algorithm>

#include "System/UI/SystemSymbol.h"

namespace sys::detail {

namespace {

// Shapes are given in a box of height 1 and width `ratio`, and built a thousand times larger:
// Qt flattens curves to lines of about one unit when it unites or strokes paths.
constexpr double k = 1000;

QPainterPath stroked(const QPainterPath& path, double width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width * k);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path).simplified();
}

QPainterPath disc(QPointF centre, double radius) {
    QPainterPath path;
    path.addEllipse(centre * k, radius * k, radius * k);
    return path;
}

QPainterPath bar(QPointF from, QPointF to, double width) {
    QPainterPath line(from * k);
    line.lineTo(to * k);
    return stroked(line, width);
}

// The exclamation mark: a bar over a dot, `top` to `bottom` at `x`.
QPainterPath exclamation(double x, double top, double bottom, double width) {
    const double dotRadius = width * 0.62;
    return bar({x, top}, {x, bottom - dotRadius * 3.2}, width).united(disc({x, bottom - dotRadius}, dotRadius));
}

QPainterPath ring(double inset, double width) {
    QPainterPath circle;
    circle.addEllipse(QRectF(inset * k, inset * k, (1 - 2 * inset) * k, (1 - 2 * inset) * k));
    return stroked(circle, width);
}

QPainterPath triangle(double ratio) {
    QPainterPath path(QPointF(ratio / 2, 0.08) * k);
    path.lineTo(QPointF(ratio - 0.05, 0.92) * k);
    path.lineTo(QPointF(0.05, 0.92) * k);
    path.closeSubpath();
    return path;
}

QPainterPath cloud(double ratio) {
    QPainterPath base;
    base.addRoundedRect(QRectF(0.06 * k, 0.42 * k, (ratio - 0.12) * k, 0.46 * k), 0.23 * k, 0.23 * k);
    return base.united(disc({0.5, 0.5}, 0.26)).united(disc({0.86, 0.44}, 0.32));
}

QPainterPath unitPath(const std::string& name, double ratio) {
    constexpr double line = 0.085;
    if (name == "info.circle") {
        return ring(0.06, line).united(bar({0.5, 0.46}, {0.5, 0.72}, line * 1.1)).united(disc({0.5, 0.3}, line * 0.7));
    }
    if (name == "exclamationmark.circle") return ring(0.06, line).united(exclamation(0.5, 0.26, 0.76, line * 1.1));
    if (name == "exclamationmark.triangle") {
        return stroked(triangle(ratio), line).united(exclamation(ratio / 2, 0.38, 0.8, line * 1.1));
    }
    if (name == "exclamationmark.triangle.fill") {
        // Corners rounded as the outline's are; the mark cut out of the fill.
        QPainterPath shape = triangle(ratio).united(stroked(triangle(ratio), line));
        return shape.subtracted(exclamation(ratio / 2, 0.38, 0.8, line * 1.3));
    }
    if (name == "exclamationmark.icloud") {
        return stroked(cloud(ratio), line).united(exclamation(0.72, 0.36, 0.78, line * 1.1));
    }
    return {};
}

}  // namespace

QPainterPath symbolPath(const std::string& name, const QRectF& rect) {
    const auto ratio = SystemSymbol::aspectRatio(name);
    if (!ratio || rect.isEmpty()) return {};
    const double height = std::min(rect.height(), rect.width() / *ratio);
    const double width = height * *ratio;
    QTransform place;
    place.translate(rect.x() + (rect.width() - width) / 2, rect.y() + (rect.height() - height) / 2);
    place.scale(height / k, height / k);
    return place.map(unitPath(name, *ratio));
}

}  // namespace sys::detail
