#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "System/Graphics/Geometry.h"
#include "System/UI/Font.h"
#include "System/UI/RGBA.h"
#include "System/UI/ShapeGeometry.h"
#include "System/UI/StrokeStyle.h"
#include "System/UI/Styles.h"

namespace sys {

class NSImage;

// What one frame of a view tree draws, in order, in points with the origin at the top left.
// Layers, clips and transforms nest: each Begin has its End. A painter draws it as it stands;
// positions are rounded to the device's pixels only there.
namespace display {

struct FillShape {
    CGRect rect;
    ShapeGeometry shape;
    RGBA color;
};
struct StrokeShape {
    CGRect rect;
    ShapeGeometry shape;
    RGBA color;
    StrokeStyle style;
};
// Text laid out to the width of `rect` as the text measurer measured it.
struct Text {
    CGRect rect;
    std::string text;
    Font::Resolved font;
    RGBA color;
    std::optional<int> lineLimit;
    TextAlignment alignment = TextAlignment::leading;
    LayoutDirection direction = LayoutDirection::leftToRight;
    // Extra room between lines.
    CGFloat lineSpacing = 0;
};
// `rect` filled with a linear gradient: its colours spaced evenly from `start` to `end`,
// points in the rectangle's unit square.
struct FillGradient {
    CGRect rect;
    std::vector<RGBA> colors;
    CGPoint start;
    CGPoint end;
};
// An image scaled into `rect` with high-quality interpolation.
struct Image {
    CGRect rect;
    std::shared_ptr<const NSImage> image;
};
// An indeterminate spinner; the painter turns it by the clock.
struct Spinner {
    CGRect rect;
    RGBA color;
};
// A symbol of the desktop's set (SystemSymbol) fitted into `rect`, centred, in `color`.
struct Symbol {
    CGRect rect;
    std::string name;
    RGBA color;
};
struct ProgressBar {
    CGRect rect;
    double fraction = 0;
    RGBA track;
    RGBA fill;
};
struct Shadow {
    RGBA color;
    CGFloat radius = 0;
    CGFloat x = 0;
    CGFloat y = 0;
};
// What lies between BeginLayer and EndLayer is drawn apart, then composed: with its shadow
// first, blurred, colour-inverted, at the opacity. `bounds` holds all the layer draws.
struct BeginLayer {
    CGRect bounds;
    CGFloat opacity = 1;
    std::optional<Shadow> shadow;
    CGFloat blur = 0;
    bool invert = false;

    static BeginLayer withOpacity(const CGRect& bounds, CGFloat opacity) {
        BeginLayer layer;
        layer.bounds = bounds;
        layer.opacity = opacity;
        return layer;
    }
};
struct EndLayer {};
struct BeginClip {
    CGRect rect;
    ShapeGeometry shape;
};
struct EndClip {};
// An affine transform of what follows: x' = a x + c y + tx, y' = b x + d y + ty.
struct BeginTransform {
    CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};
struct EndTransform {};

using Item = std::variant<FillShape, StrokeShape, Text, Image, Spinner, ProgressBar, BeginLayer, EndLayer, BeginClip,
                          EndClip, BeginTransform, EndTransform, FillGradient, Symbol>;

}  // namespace display

struct DisplayList {
    CGSize size;
    // The window's background, drawn first.
    RGBA background;
    std::vector<display::Item> items;
    // Something moves by itself: the host draws again at the display's pace.
    bool animating = false;
};

}  // namespace sys
