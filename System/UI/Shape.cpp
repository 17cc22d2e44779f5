/*
 * Shapes keep their geometry and turn it into shape nodes. The constructor makes the shape itself
 * a view with no colour and no stroke, and fill, stroke and strokeBorder each build a new node
 * from the same geometry.
 */
#include "System/UI/Shape.h"

#include "System/UI/detail/Nodes.h"

namespace sys {

Shape::Shape(ShapeGeometry geometry) : geometry_(geometry) {
    // Assigning through View& replaces only the View base, so geometry_ survives. It is set in the
    // initializer list first, which shapeView needs because it reads it here.
    static_cast<View&>(*this) = shapeView(std::nullopt, std::nullopt, false);
}

View Shape::shapeView(std::optional<Color> color, std::optional<StrokeStyle> stroke, bool inset) const {
    auto node = std::make_shared<detail::ShapeNode>();
    node->shape = geometry_;
    node->color = std::move(color);
    node->stroke = std::move(stroke);
    node->inset = inset;
    return View(std::shared_ptr<const detail::ViewNode>(std::move(node)));
}

View Shape::fill(const Color& color) const { return shapeView(color, std::nullopt, false); }

// Only the width changes from a default StrokeStyle, so caps, joins, miter limit and dash keep
// their defaults.
View Shape::stroke(const Color& color, CGFloat lineWidth) const {
    StrokeStyle style;
    style.lineWidth = lineWidth;
    return stroke(color, style);
}

View Shape::stroke(const Color& color, const StrokeStyle& style) const { return shapeView(color, style, false); }

// inset set to true asks for the outline drawn inside the shape's edge rather than centred on it.
View Shape::strokeBorder(const Color& color, CGFloat lineWidth) const {
    StrokeStyle style;
    style.lineWidth = lineWidth;
    return shapeView(color, style, true);
}

Shape Rectangle() { return Shape(ShapeGeometry{ShapeGeometry::Kind::rectangle}); }

Shape RoundedRectangle(CGFloat cornerRadius, RoundedCornerStyle style) {
    return Shape(ShapeGeometry{ShapeGeometry::Kind::roundedRectangle, cornerRadius, style});
}

Shape Circle() { return Shape(ShapeGeometry{ShapeGeometry::Kind::circle}); }
Shape Ellipse() { return Shape(ShapeGeometry{ShapeGeometry::Kind::ellipse}); }
Shape Capsule() { return Shape(ShapeGeometry{ShapeGeometry::Kind::capsule}); }

}  // namespace sys
