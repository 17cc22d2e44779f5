#pragma once

#include <QImage>
#include <memory>

#include "System/UI/DisplayList.h"

class QPainter;

namespace sys {

class NSImage;

// Draws a display list with QPainter: antialiased shapes and text, images scaled with
// high-quality interpolation, layers composed with their shadow, blur, inversion and
// opacity, clips and transforms. Edges are rounded to the device's pixels (the painter's
// device pixel ratio is the screen's scale). Keeps the images it decoded, at the sizes it
// drew them, while they are in use.
class QtDisplayListPainter {
public:
    // `seconds` turns spinners.
    void paint(QPainter& painter, const DisplayList& list, double seconds);

private:
    // The image's pixels at `deviceSize` (as decoded when empty), kept for every painter.
    static QImage imageFor(const std::shared_ptr<const NSImage>& image, QSize deviceSize);
};

}  // namespace sys
