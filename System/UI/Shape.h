#pragma once

#include "System/UI/Color.h"
#include "System/UI/ShapeGeometry.h"
#include "System/UI/StrokeStyle.h"
#include "System/UI/View.h"

namespace sys {

// A shape: as a view it fills the whole proposal with the foreground colour; fill() and
// stroke() choose the colour and the outline; clipShape() clips to it.
class Shape : public View {
public:
    explicit Shape(ShapeGeometry geometry);

    View fill(const Color& color) const;
    View stroke(const Color& color, CGFloat lineWidth = 1) const;
    View stroke(const Color& color, const StrokeStyle& style) const;
    // The outline drawn inside the shape's edge.
    View strokeBorder(const Color& color, CGFloat lineWidth = 1) const;

    const ShapeGeometry& geometry() const { return geometry_; }

private:
    View shapeView(std::optional<Color> color, std::optional<StrokeStyle> stroke, bool inset) const;
    ShapeGeometry geometry_;
};

Shape Rectangle();
Shape RoundedRectangle(CGFloat cornerRadius, RoundedCornerStyle style = RoundedCornerStyle::circular);
Shape Circle();
Shape Ellipse();
Shape Capsule();

}  // namespace sys
