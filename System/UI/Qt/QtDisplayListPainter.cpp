/*
 * Paints a DisplayList with Qt. paint() walks the items in order, keeping a stack of targets: the
 * root painter, plus an offscreen premultiplied image for each open layer, so BeginLayer and
 * EndLayer pairs nest. At EndLayer the layer's image is blurred, inverted and shadowed as asked,
 * then composited into its parent in device pixels at the layer's opacity. Clips and transforms
 * use save and restore on the current target's painter, so their Begin and End items must balance
 * within one layer. Shapes go through shapePath, and images through imageFor, which keeps decoded
 * and scaled pixels per NSImage under a mutex.
 */
#include "System/UI/Qt/QtDisplayListPainter.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "System/AppKit/NSImage.h"
#include "System/UI/Qt/detail/QtSymbols.h"
#include "System/UI/Qt/detail/QtText.h"

namespace sys {

namespace {

QColor qtColor(const RGBA& c) {
    // Components are clamped to 0...1, so an out-of-range value such as 1.2 is drawn as 1.
    return QColor::fromRgbF(static_cast<float>(std::clamp<CGFloat>(c.red, 0, 1)), static_cast<float>(std::clamp<CGFloat>(c.green, 0, 1)),
                            static_cast<float>(std::clamp<CGFloat>(c.blue, 0, 1)), static_cast<float>(std::clamp<CGFloat>(c.alpha, 0, 1)));
}

// Fills, text, images, clips and bars are snapped to device pixels through this helper; strokes
// use their rect as given.
QRectF snapped(const QPainter& painter, const CGRect& r) { return detail::snappedToPixels(painter, r); }

// A rounded rectangle whose corners blend into its edges: each corner a cubic curve that
// starts further along the edge than a circular arc would (the continuous corner).
void addContinuousRoundedRect(QPainterPath& path, const QRectF& r, double radius) {
    const double k = 1.28;  // how far along the edge the curve starts, in radii
    // The reach is capped at half the width and height: radius 10 gives reach 12.8 and pull 7.04,
    // but in a rect 20 tall the reach becomes 10.
    double reach = std::min({radius * k, r.width() / 2, r.height() / 2});
    double pull = reach * 0.55;
    double l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    path.moveTo(l + reach, t);
    path.lineTo(rt - reach, t);
    // Each cubic joins the end of one straight edge to the start of the next, with control points
    // pulled `pull` back toward the corner.
    path.cubicTo(rt - reach + pull, t, rt, t + reach - pull, rt, t + reach);
    path.lineTo(rt, b - reach);
    path.cubicTo(rt, b - reach + pull, rt - reach + pull, b, rt - reach, b);
    path.lineTo(l + reach, b);
    path.cubicTo(l + reach - pull, b, l, b - reach + pull, l, b - reach);
    path.lineTo(l, t + reach);
    path.cubicTo(l, t + reach - pull, l + reach - pull, t, l + reach, t);
    path.closeSubpath();
}

QPainterPath shapePath(const QRectF& rect, const ShapeGeometry& shape) {
    QPainterPath path;
    CGRect r{{rect.x(), rect.y()}, {rect.width(), rect.height()}};
    switch (shape.kind) {
    case ShapeGeometry::Kind::rectangle: path.addRect(rect); break;
    case ShapeGeometry::Kind::ellipse: path.addEllipse(rect); break;
    case ShapeGeometry::Kind::circle: {
        // A circle is drawn in the square that drawnRect gives for the rect, not in the rect
        // itself.
        CGRect square = shape.drawnRect(r);
        path.addEllipse(QRectF(square.origin.x, square.origin.y, square.size.width, square.size.height));
        break;
    }
    case ShapeGeometry::Kind::roundedRectangle:
    case ShapeGeometry::Kind::capsule: {
        double radius = shape.effectiveRadius(r);
        // Only a rounded rectangle with the continuous style uses the blended curve; capsules and
        // circular-style rectangles use Qt's circular arcs.
        if (shape.kind == ShapeGeometry::Kind::roundedRectangle && shape.style == RoundedCornerStyle::continuous) {
            addContinuousRoundedRect(path, rect, radius);
        } else {
            path.addRoundedRect(rect, radius, radius);
        }
        break;
    }
    }
    return path;
}

QPen strokePen(const RGBA& color, const StrokeStyle& style) {
    QPen pen(qtColor(color));
    pen.setWidthF(style.lineWidth);
    pen.setCapStyle(style.lineCap == LineCap::round ? Qt::RoundCap : style.lineCap == LineCap::square ? Qt::SquareCap : Qt::FlatCap);
    pen.setJoinStyle(style.lineJoin == LineJoin::round ? Qt::RoundJoin : style.lineJoin == LineJoin::bevel ? Qt::BevelJoin : Qt::MiterJoin);
    pen.setMiterLimit(style.miterLimit);
    // Qt measures dashes in pen widths, so lengths are divided by the line width (a dash of 6 at
    // width 2 becomes 3); a zero width skips the dash pattern and so avoids the division.
    if (!style.dash.empty() && style.lineWidth > 0) {
        QList<qreal> pattern;
        for (CGFloat d : style.dash) pattern.push_back(d / style.lineWidth);
        pen.setDashPattern(pattern);
        pen.setDashOffset(style.dashPhase / style.lineWidth);
    }
    return pen;
}

// A box blur run three times, close to a Gaussian of `sigma` pixels, on premultiplied pixels.
void blurImage(QImage& image, double sigma) {
    // A sigma below 0.3 pixels leaves the image as it is.
    if (sigma < 0.3) return;
    const int w = image.width(), h = image.height();
    // For sigma 2, the box is the rounded square root of 17, which is 4, so the radius is 2 and
    // each window spans 5 pixels.
    int box = std::max(1, static_cast<int>(std::lround(std::sqrt(12 * sigma * sigma / 3 + 1))));
    int radius = box / 2;
    std::vector<QRgb> line;
    auto pass = [&](bool horizontal) {
        int count = horizontal ? h : w, length = horizontal ? w : h;
        line.resize(static_cast<std::size_t>(length));
        for (int i = 0; i < count; ++i) {
            auto at = [&](int j) -> QRgb& {
                return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(i))[j] : reinterpret_cast<QRgb*>(image.scanLine(j))[i];
            };
            // The row or column is copied first, so the sums read the original pixels while the
            // results are written back in place.
            for (int j = 0; j < length; ++j) line[static_cast<std::size_t>(j)] = at(j);
            long sums[4] = {0, 0, 0, 0};
            auto add = [&](int j, int sign) {
                // Samples past either end add nothing, yet the sum is still divided by the full
                // span, so edges fade toward transparent.
                if (j < 0 || j >= length) return;
                QRgb p = line[static_cast<std::size_t>(j)];
                sums[0] += sign * qAlpha(p), sums[1] += sign * qRed(p), sums[2] += sign * qGreen(p), sums[3] += sign * qBlue(p);
            };
            // The window is primed with the samples from -radius to radius before the first output
            // pixel.
            for (int j = -radius; j <= radius; ++j) add(j, 1);
            const int span = 2 * radius + 1;
            for (int j = 0; j < length; ++j) {
                at(j) = qRgba(static_cast<int>(sums[1] / span), static_cast<int>(sums[2] / span), static_cast<int>(sums[3] / span),
                              static_cast<int>(sums[0] / span));
                // The window slides: the sample leaving on the left is subtracted and the one
                // entering on the right is added.
                add(j - radius, -1);
                add(j + radius + 1, 1);
            }
        }
    };
    // Three horizontal and vertical passes of the box approach a Gaussian.
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
}

void invertImage(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            QRgb p = row[x];
            int a = qAlpha(p);
            // In premultiplied pixels, alpha minus a channel inverts it while keeping it no larger
            // than alpha; fully transparent pixels stay transparent.
            row[x] = qRgba(a - qRed(p), a - qGreen(p), a - qBlue(p), a);
        }
    }
}

void drawSpinner(QPainter& painter, const QRectF& rect, const RGBA& color, double seconds) {
    // Twelve spokes turning once a second, the leading one darkest.
    constexpr int spokes = 12;
    // The leading spoke follows the clock: at 2.5 seconds, floor(30) % 12 gives spoke 6.
    const int lead = static_cast<int>(std::floor(seconds * spokes)) % spokes;
    const QPointF centre = rect.center();
    const double outer = std::min(rect.width(), rect.height()) / 2;
    const double inner = outer * 0.45;
    QPen pen;
    pen.setCapStyle(Qt::RoundCap);
    pen.setWidthF(std::max(1.0, outer * 0.2));
    for (int i = 0; i < spokes; ++i) {
        // Subtracting 90 degrees puts spoke 0 at the top in Qt's downward y axis.
        double angle = (i * 360.0 / spokes - 90) * M_PI / 180;
        int age = (lead - i + spokes) % spokes;
        // The lead spoke (age 0) keeps the full alpha; each older spoke loses 7%, so age 11 keeps
        // 23%.
        RGBA c = color.withAlpha(color.alpha * (1.0 - 0.07 * age));
        pen.setColor(qtColor(c));
        painter.setPen(pen);
        painter.drawLine(centre + QPointF(std::cos(angle) * inner, std::sin(angle) * inner),
                         centre + QPointF(std::cos(angle) * (outer - pen.widthF() / 2), std::sin(angle) * (outer - pen.widthF() / 2)));
    }
}

// Where drawing goes: the painter given, or a layer's own image.
struct Target {
    // This is the painter items draw with: the root painter, or `owned` for a layer.
    QPainter* painter;
    std::unique_ptr<QPainter> owned;
    QImage image;
    QPoint origin;  // of the image, in the parent target's device pixels
    // The layer's settings are kept so EndLayer can apply blur, inversion, shadow and opacity.
    display::BeginLayer layer;
};

}  // namespace

namespace {

// An image's pixels as Qt holds them, decoded once for every painter of the process and kept
// scaled to the last size drawn, so a new window's first frame finds them ready; forgotten
// with the image. Snapshots may paint off the main thread, so the cache is locked.
struct CachedImage {
    std::weak_ptr<const NSImage> source;
    QImage decoded;
    QImage scaled;
};

// The mutex guards the cache map and every entry in it.
std::mutex cacheMutex;

CachedImage& cachedImage(const std::shared_ptr<const NSImage>& image) {
    static std::map<const NSImage*, CachedImage> images;
    // Entries whose image has been freed are swept at each lookup, so the map holds only live
    // images.
    for (auto it = images.begin(); it != images.end();) {
        if (it->second.source.expired()) it = images.erase(it);
        else ++it;
    }
    CachedImage& cached = images[image.get()];
    // The image is decoded again when the entry is new, its image has gone (a reused address) or
    // the last decode failed; the scaled copy is dropped with it.
    if (cached.source.expired() || cached.decoded.isNull()) {
        cached.source = image;
        cached.scaled = QImage();
        if (auto png = image->pngData()) {
            cached.decoded.loadFromData(reinterpret_cast<const uchar*>(png->bytes()), static_cast<int>(png->count()));
        }
    }
    return cached;
}

}  // namespace

QImage QtDisplayListPainter::imageFor(const std::shared_ptr<const NSImage>& image, QSize deviceSize) {
    // Images that draw at each use are decoded fresh on every call and never cached.
    if (image->drawsAtEachUse()) {
        // Its picture is drawn for each use: nothing of it is kept.
        QImage decoded;
        if (auto png = image->pngData()) decoded.loadFromData(reinterpret_cast<const uchar*>(png->bytes()), static_cast<int>(png->count()));
        if (decoded.isNull() || deviceSize.isEmpty() || decoded.size() == deviceSize) return decoded;
        return decoded.scaled(deviceSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    std::lock_guard lock(cacheMutex);
    CachedImage& cached = cachedImage(image);
    // An empty device size returns the decoded pixels unscaled, for the painter to scale.
    if (cached.decoded.isNull() || deviceSize.isEmpty()) return cached.decoded;
    // Pixels are rescaled only when the size differs from the last one drawn; drawing one image at
    // two sizes rescales each time.
    if (cached.scaled.size() != deviceSize) {
        cached.scaled = cached.decoded.size() == deviceSize
                            ? cached.decoded
                            : cached.decoded.scaled(deviceSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return cached.scaled;
}

void QtDisplayListPainter::paint(QPainter& root, const DisplayList& list, double seconds) {
    root.save();
    root.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    if (list.background.alpha > 0) {
        root.fillRect(QRectF(0, 0, list.size.width, list.size.height), qtColor(list.background));
    }
    // Layers are painted in place: their images must not move while a painter draws on them.
    std::vector<std::unique_ptr<Target>> targets;
    // The root target sits at the bottom of the stack and is never popped inside the loop.
    targets.push_back(std::make_unique<Target>(Target{&root, nullptr, QImage(), QPoint(), {}}));
    // This is the root's area in device pixels, which bounds the top-level layers.
    const QRect rootDevice = root.deviceTransform().mapRect(QRectF(0, 0, list.size.width, list.size.height)).toAlignedRect();

    // A layer drawn at opacity 0 (a view fading in or out) shows nothing: what lies between its
    // Begin and End is passed over instead of being drawn into a window-sized image.
    int skipped = 0;
    for (const auto& item : list.items) {
        // `skipped` counts the nesting depth, so an inner Begin and End pair does not end the skip
        // early.
        if (skipped > 0) {
            if (std::holds_alternative<display::BeginLayer>(item)) ++skipped;
            if (std::holds_alternative<display::EndLayer>(item)) --skipped;
            continue;
        }
        if (auto* begin = std::get_if<display::BeginLayer>(&item); begin && begin->opacity <= 0) {
            skipped = 1;
            continue;
        }
        // Each item draws with the painter of the innermost open layer.
        QPainter& painter = *targets.back()->painter;
        if (auto* fill = std::get_if<display::FillShape>(&item)) {
            painter.fillPath(shapePath(snapped(painter, fill->rect), fill->shape), qtColor(fill->color));
        } else if (auto* gradient = std::get_if<display::FillGradient>(&item)) {
            QRectF rect = snapped(painter, gradient->rect);
            QLinearGradient fill(rect.x() + gradient->start.x * rect.width(), rect.y() + gradient->start.y * rect.height(),
                                 rect.x() + gradient->end.x * rect.width(), rect.y() + gradient->end.y * rect.height());
            const auto count = gradient->colors.size();
            for (std::size_t i = 0; i < count; ++i) {
                // Colours are spread evenly: three colours sit at 0, 0.5 and 1, and a single
                // colour sits at 0.
                fill.setColorAt(count == 1 ? 0 : static_cast<double>(i) / static_cast<double>(count - 1), qtColor(gradient->colors[i]));
            }
            painter.fillRect(rect, fill);
        } else if (auto* stroke = std::get_if<display::StrokeShape>(&item)) {
            painter.strokePath(shapePath(QRectF(stroke->rect.origin.x, stroke->rect.origin.y, stroke->rect.size.width,
                                                stroke->rect.size.height),
                                         stroke->shape),
                               strokePen(stroke->color, stroke->style));
        } else if (auto* text = std::get_if<display::Text>(&item)) {
            painter.save();
            painter.setPen(qtColor(text->color));
            const detail::QtTextLines lines = detail::linesOf(*text);
            QRectF at = snapped(painter, text->rect);
            lines.draw(painter, at.x(), at.y(), text->rect.size.width, text->alignment);
            painter.restore();
        } else if (auto* image = std::get_if<display::Image>(&item)) {
            // An image item with no image draws nothing.
            if (!image->image) continue;
            QRectF target = snapped(painter, image->rect);
            QSize device = painter.deviceTransform().mapRect(target).toAlignedRect().size();
            // Scaled once to the pixels it covers, with high-quality interpolation.
            const QImage pixels = painter.deviceTransform().type() <= QTransform::TxScale ? imageFor(image->image, device)
                                                                                          : imageFor(image->image, QSize());
            painter.drawImage(target, pixels);
        } else if (auto* symbol = std::get_if<display::Symbol>(&item)) {
            const auto& r = symbol->rect;
            painter.fillPath(detail::symbolPath(symbol->name, QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height)),
                             qtColor(symbol->color));
        } else if (auto* spinner = std::get_if<display::Spinner>(&item)) {
            painter.save();
            drawSpinner(painter, snapped(painter, spinner->rect), spinner->color, seconds);
            painter.restore();
        } else if (auto* bar = std::get_if<display::ProgressBar>(&item)) {
            QRectF rect = snapped(painter, bar->rect);
            ShapeGeometry capsule{ShapeGeometry::Kind::capsule};
            painter.fillPath(shapePath(rect, capsule), qtColor(bar->track));
            QRectF filled(rect.topLeft(), QSizeF(rect.width() * std::clamp(bar->fraction, 0.0, 1.0), rect.height()));
            if (filled.width() > 0) painter.fillPath(shapePath(filled, capsule), qtColor(bar->fill));
        } else if (auto* begin = std::get_if<display::BeginLayer>(&item)) {
            // The layer covers its bounds on the device, within the root's area.
            QRect device = painter.deviceTransform()
                               .mapRect(QRectF(begin->bounds.origin.x, begin->bounds.origin.y, begin->bounds.size.width,
                                               begin->bounds.size.height))
                               .toAlignedRect();
            QTransform toParentDevice = painter.deviceTransform();
            // A top-level layer is clipped to the root's device area, and a nested one to its
            // parent's image.
            if (targets.size() == 1) device &= rootDevice;
            else device &= QRect(QPoint(0, 0), targets.back()->image.size());
            auto layer = std::make_unique<Target>(Target{nullptr, nullptr,
                                                         QImage(device.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied),
                                                         device.topLeft(), *begin});
            layer->image.fill(Qt::transparent);
            layer->owned = std::make_unique<QPainter>(&layer->image);
            layer->owned->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
            // The layer's painter maps user coordinates to the parent's device pixels, shifted so
            // the layer's top-left corner is the image's origin.
            layer->owned->setTransform(toParentDevice * QTransform::fromTranslate(-device.left(), -device.top()));
            layer->painter = layer->owned.get();
            targets.push_back(std::move(layer));
        } else if (std::get_if<display::EndLayer>(&item)) {
            // An EndLayer with no open layer is ignored.
            if (targets.size() < 2) continue;
            // The painter is ended before the image is read or changed.
            targets.back()->owned->end();
            std::unique_ptr<Target> ended = std::move(targets.back());
            targets.pop_back();
            Target& layer = *ended;
            QPainter& parent = *targets.back()->painter;
            // The horizontal scale converts blur and shadow sizes from points to pixels; a
            // non-positive scale counts as 1.
            const double scale = parent.deviceTransform().m11() > 0 ? parent.deviceTransform().m11() : 1;
            // Half the blur radius, in pixels, is used as the sigma.
            if (layer.layer.blur > 0) blurImage(layer.image, layer.layer.blur * scale / 2);
            if (layer.layer.invert) invertImage(layer.image);
            // Composed in the parent's device pixels.
            parent.save();
            // The root's device may have a device pixel ratio, so images composed there carry it;
            // a parent layer's image is already in device pixels and uses 1.
            const double ratio = targets.size() == 1 ? parent.device()->devicePixelRatioF() : 1.0;
            // With an identity world transform, positions are in the parent's device pixels.
            parent.setWorldTransform(QTransform());
            // The layer's opacity multiplies whatever opacity the parent already has.
            parent.setOpacity(parent.opacity() * std::clamp<CGFloat>(layer.layer.opacity, 0, 1));
            auto place = [&](const QImage& image, QPointF deviceOrigin) {
                QImage copy = image;
                copy.setDevicePixelRatio(ratio);
                parent.drawImage(deviceOrigin / ratio, copy);
            };
            if (layer.layer.shadow) {
                const auto& shadow = *layer.layer.shadow;
                QImage cast(layer.image.size(), QImage::Format_ARGB32_Premultiplied);
                // The silhouette is the shadow colour at full alpha, kept only where the layer has
                // alpha (DestinationIn); the colour's own alpha is applied as opacity below.
                cast.fill(qtColor(shadow.color.withAlpha(1)));
                {
                    QPainter mask(&cast);
                    mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                    mask.drawImage(0, 0, layer.image);
                }
                blurImage(cast, shadow.radius * scale / 2);
                parent.save();
                parent.setOpacity(parent.opacity() * std::clamp<CGFloat>(shadow.color.alpha, 0, 1));
                // The shadow offset is given in points and scaled to device pixels.
                place(cast, QPointF(layer.origin) + QPointF(shadow.x * scale, shadow.y * scale));
                parent.restore();
            }
            // The layer is drawn after its shadow, so it lies on top.
            place(layer.image, QPointF(layer.origin));
            parent.restore();
        } else if (auto* clip = std::get_if<display::BeginClip>(&item)) {
            painter.save();
            // Clips intersect with any clip already set and last until the matching EndClip
            // restores the painter.
            painter.setClipPath(shapePath(snapped(painter, clip->rect), clip->shape), Qt::IntersectClip);
        } else if (std::get_if<display::EndClip>(&item)) {
            painter.restore();
        } else if (auto* t = std::get_if<display::BeginTransform>(&item)) {
            painter.save();
            // Passing true combines the transform with the current one rather than replacing it.
            painter.setTransform(QTransform(t->a, t->b, t->c, t->d, t->tx, t->ty), true);
        } else if (std::get_if<display::EndTransform>(&item)) {
            painter.restore();
        }
    }
    // A list cut short (never made by the framework) still leaves the painter as it was.
    while (targets.size() > 1) {
        targets.back()->owned->end();
        targets.pop_back();
    }
    // The root painter is left exactly as it was given.
    root.restore();
}

}  // namespace sys
