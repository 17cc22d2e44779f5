/*
 * Draws display lists into premultiplied ARGB images with one shared QtDisplayListPainter, and
 * gives every caller the same QtTextMeasurer. render builds on renderImage and encodes its result
 * as PNG bytes for an NSImage.
 */
#include "System/UI/Qt/QtRenderingBackend.h"

#include <QBuffer>
#include <QPainter>
#include <chrono>
#include <cmath>

#include "System/AppKit/NSImage.h"
#include "System/Foundation/Data.h"
#include "System/UI/Qt/QtTextMeasurer.h"

namespace sys {

QtRenderingBackend::QtRenderingBackend() : measurer_(std::make_shared<QtTextMeasurer>()) {}

std::shared_ptr<TextMeasurer> QtRenderingBackend::textMeasurer() { return measurer_; }

QImage QtRenderingBackend::renderImage(const DisplayList& list, CGFloat scale) {
    // A zero or negative scale is treated as 1.
    if (scale <= 0) scale = 1;
    // Rounded up to whole pixels, with the epsilon keeping an exact product such as 100 points ×
    // 1.5 = 150 from turning into 151 through rounding error.
    QSize pixels(static_cast<int>(std::ceil(list.size.width * scale - 1e-6)), static_cast<int>(std::ceil(list.size.height * scale - 1e-6)));
    QImage image(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The painter receives the current steady-clock time in seconds.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    {
        // Calls may come from several threads, and they all share the one painter_.
        std::lock_guard lock(painterMutex_);
        painter_.paint(painter, list, seconds);
    }
    painter.end();
    return image;
}

std::shared_ptr<NSImage> QtRenderingBackend::render(const DisplayList& list, CGFloat scale) {
    QImage image = renderImage(list, scale);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Null when the image cannot be encoded.
    if (!image.save(&buffer, "PNG")) return nullptr;
    return NSImage::fromData(Data(reinterpret_cast<const std::uint8_t*>(png.constData()), static_cast<std::size_t>(png.size())));
}

}  // namespace sys
