// What each kind of view draws into the display list.

#include <algorithm>
#include <cmath>

#include "System/AppKit/NSColor.h"
#include "System/UI/ViewGraph.h"
#include "System/UI/detail/DrawContext.h"
#include "System/UI/detail/Nodes.h"
#include "System/UI/detail/TextFitting.h"

namespace sys::detail {

namespace {

// Everything the element and its descendants occupy, for the bounds of a layer.
CGRect subtreeBounds(const Element& element) {
    // Starts from the element's own frame and widens it over every descendant's laid-out frame;
    // leaving children and animated frames are not visited.
    CGFloat x0 = element.frame.origin.x, y0 = element.frame.origin.y;
    CGFloat x1 = x0 + element.frame.size.width, y1 = y0 + element.frame.size.height;
    // The lambda takes itself as `self` so it can recurse.
    auto visit = [&](auto& self, const Element& e) -> void {
        x0 = std::min(x0, e.frame.origin.x), y0 = std::min(y0, e.frame.origin.y);
        x1 = std::max(x1, e.frame.origin.x + e.frame.size.width), y1 = std::max(y1, e.frame.origin.y + e.frame.size.height);
        for (const auto& child : e.children) self(self, *child);
    };
    visit(visit, element);
    return CGRect{{x0, y0}, {x1 - x0, y1 - y0}};
}

// A negative `by` shrinks the rectangle, as in outset(frame, -0.25).
CGRect outset(const CGRect& rect, CGFloat by) {
    return CGRect{{rect.origin.x - by, rect.origin.y - by}, {rect.size.width + 2 * by, rect.size.height + 2 * by}};
}

// Falls back to the primary color when the environment sets no foreground.
Color foreground(const Element& element) { return element.env().foregroundColor.value_or(Color::primary()); }

}  // namespace

// A plain view draws nothing of its own, only its children.
void ViewNode::draw(Element& element, DrawContext& context) const { context.drawChildren(element); }

display::Text TextNode::drawnText(const Element& element, const CGRect& frame) const {
    const auto& environment = element.env();
    Font::Resolved font = resolvedFont(environment);
    const CGFloat lineSpacing = environment.get<LineSpacingKey>();
    const CGFloat minimumScale = environment.get<MinimumScaleFactorKey>();
    // A text that may shrink is drawn at the size it was laid out with in its frame.
    if (minimumScale < 1) {
        font = fitText(text, font, ProposedViewSize::exactly(element.frame.size), environment.lineLimit, lineSpacing,
                       minimumScale, element.graph.measurer())
                   .font;
    }
    // The text's own color wins over the environment's foreground.
    return display::Text{frame, text, font, color.value_or(foreground(element)).resolve(environment.colorScheme),
                         environment.lineLimit, environment.multilineTextAlignment, environment.layoutDirection,
                         lineSpacing};
}

void TextNode::draw(Element& element, DrawContext& context) const { context.add(drawnText(element, context.frameOf(element))); }

void ImageNode::draw(Element& element, DrawContext& context) const {
    CGRect frame = context.frameOf(element);
    // An image is drawn first if present, then a named symbol, then the symbol string.
    if (image) {
        context.add(display::Image{frame, image});
    } else if (!symbolName.empty()) {
        context.add(display::Symbol{frame, symbolName, context.resolve(foreground(element), element)});
    } else if (!symbol.empty()) {
        // The symbol string is drawn as one centered line in the environment's font, or body when
        // none is set.
        auto font = element.env().font.value_or(Font::body()).resolve();
        context.add(display::Text{frame, symbol, font, context.resolve(foreground(element), element), 1,
                                  TextAlignment::center, LayoutDirection::leftToRight});
    }
}

void ShapeNode::draw(Element& element, DrawContext& context) const {
    CGRect frame = context.frameOf(element);
    RGBA rgba = context.resolve(color.value_or(foreground(element)), element);
    // A fully transparent shape adds no item.
    if (rgba.alpha <= 0) return;
    if (!stroke) {
        context.add(display::FillShape{frame, shape, rgba});
        return;
    }
    // An inset stroke shrinks the frame by half the line width: a 4-point line moves each edge in
    // by 2, so the stroke's outer edge meets the original frame.
    if (inset) frame = outset(frame, -stroke->lineWidth / 2);
    context.add(display::StrokeShape{frame, shape, rgba, *stroke});
}

void DividerNode::draw(Element& element, DrawContext& context) const {
    // The divider fills its whole frame as a plain rectangle in the separator color.
    context.add(display::FillShape{context.frameOf(element), ShapeGeometry{},
                                   context.resolve(Color(NSColor::separatorColor()), element)});
}

void ProgressNode::draw(Element& element, DrawContext& context) const {
    CGRect frame = context.frameOf(element);
    const auto& environment = element.env();
    if (isCircular(environment)) {
        CGFloat side = std::min(frame.size.width, frame.size.height);
        // The largest square centered in the frame: 40 by 20 gives side 20, offset 10 across and 0
        // down.
        CGRect square{{frame.origin.x + (frame.size.width - side) / 2, frame.origin.y + (frame.size.height - side) / 2}, {side, side}};
        // The desktop's spinner: dark gray in light, light gray in dark, unless tinted.
        Color color = environment.tint.value_or(Color::pair({0.2, 0.2, 0.2, 0.9}, {0.85, 0.85, 0.85, 0.9}));
        context.add(display::Spinner{square, context.resolve(color, element)});
        // A spinner always moves, so another frame is asked for.
        context.animating = true;
        return;
    }
    // No fraction draws as 0; the track color comes before the fill color.
    context.add(display::ProgressBar{frame, fraction.value_or(0),
                                     context.resolve(Color::pair({0, 0, 0, 0.1}, {1, 1, 1, 0.15}), element),
                                     context.resolve(environment.tint.value_or(Color::accentColor()), element)});
}

void ZStackNode::draw(Element& element, DrawContext& context) const {
    std::vector<Element*> ordered;
    for (auto& child : element.children) ordered.push_back(child.get());
    // The stable sort keeps declaration order among equal zIndex values, so later children still
    // draw on top.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](Element* a, Element* b) { return a->node->zIndex(*a) < b->node->zIndex(*b); });
    context.drawInOrder(element, ordered);
}

void ScrollViewNode::draw(Element& element, DrawContext& context) const {
    CGRect frame = context.frameOf(element);
    // Children are clipped to the frame; the thumb is added after popClip so it is not clipped and
    // sits above the content.
    context.pushClip(frame, ShapeGeometry{});
    context.drawChildren(element);
    context.popClip();
    if (auto thumb = thumbRect(element)) {
        context.add(display::FillShape{*thumb, ShapeGeometry{ShapeGeometry::Kind::capsule},
                                       context.resolve(Color::pair({0, 0, 0, 0.35}, {1, 1, 1, 0.35}), element)});
    }
}

void ButtonNode::draw(Element& element, DrawContext& context) const {
    CGRect frame = context.frameOf(element);
    const auto& environment = element.env();
    const bool enabled = environment.isEnabled;
    // A disabled button never shows as pressed.
    const bool pressed = enabled && element.graph.isPressed(element);
    if (!isBordered(element)) {
        // Borderless: 0.4 when disabled, 0.6 when pressed, otherwise 1 with no layer; the layer
        // spans the subtree plus 2 points.
        CGFloat opacity = !enabled ? 0.4 : pressed ? 0.6 : 1;
        if (opacity < 1) context.add(display::BeginLayer::withOpacity(outset(subtreeBounds(element), 2), opacity));
        context.drawChildren(element);
        if (opacity < 1) context.add(display::EndLayer{});
        return;
    }
    // A disabled bordered button draws bezel and content at half opacity in one layer.
    if (!enabled) context.add(display::BeginLayer::withOpacity(outset(frame, 2), 0.5));
    ShapeGeometry bezel{ShapeGeometry::Kind::roundedRectangle, environment.controlSize == ControlSize::large ? 6.0 : 5.0,
                        RoundedCornerStyle::continuous};
    if (isDefault(element) && enabled) {
        RGBA accent = context.resolve(environment.tint.value_or(Color::accentColor()), element);
        // Pressing a default button darkens its color by 20% and keeps the alpha.
        if (pressed) accent = RGBA{accent.red * 0.8, accent.green * 0.8, accent.blue * 0.8, accent.alpha};
        context.add(display::FillShape{frame, bezel, accent});
    } else {
        Color fill = pressed ? Color::pair({0.88, 0.88, 0.88, 1}, {0.45, 0.45, 0.45, 1})
                             : Color::pair({1, 1, 1, 1}, {0.38, 0.38, 0.38, 1});
        context.add(display::FillShape{frame, bezel, context.resolve(fill, element)});
        StrokeStyle hairline;
        hairline.lineWidth = 0.5;
        // The 0.5 hairline is drawn on a frame inset by 0.25, so it lies inside the bezel.
        context.add(display::StrokeShape{outset(frame, -0.25), bezel,
                                         context.resolve(Color::pair({0, 0, 0, 0.2}, {1, 1, 1, 0.1}), element), hairline});
    }
    context.drawChildren(element);
    if (!enabled) context.add(display::EndLayer{});
}

void DecorationNode::draw(Element& element, DrawContext& context) const {
    // With fewer than two children there is nothing to order, so it draws as a plain container.
    if (element.children.size() < 2) return context.drawChildren(element);
    Element& content = *element.children[0];
    Element& decoration = *element.children[1];
    // An overlay draws the decoration after the content, so on top; a background draws it first.
    if (isOverlay) {
        context.drawElement(content);
        context.drawElement(decoration);
    } else {
        context.drawElement(decoration);
        context.drawElement(content);
    }
    for (auto& child : element.leaving) context.drawElement(*child);
}

void OffsetNode::draw(Element& element, DrawContext& context) const {
    CGPoint offset = presentedOffset(element, context.now);
    if (valueAnimationRunning(element, context.now)) context.animating = true;
    // A zero offset adds no transform items.
    if (offset.x == 0 && offset.y == 0) return context.drawChildren(element);
    context.pushTransform(display::BeginTransform{1, 0, 0, 1, offset.x, offset.y});
    context.drawChildren(element);
    context.popTransform();
}

void OpacityNode::draw(Element& element, DrawContext& context) const {
    double opacity = presentedOpacity(element, context.now);
    if (valueAnimationRunning(element, context.now)) context.animating = true;
    // At 1 or above no layer is needed; at 0 or below nothing of the subtree is drawn or hit.
    if (opacity >= 1) return context.drawChildren(element);
    if (opacity <= 0) return;
    context.add(display::BeginLayer::withOpacity(outset(subtreeBounds(element), 2), opacity));
    context.drawChildren(element);
    context.add(display::EndLayer{});
}

void EffectNode::draw(Element& element, DrawContext& context) const {
    display::BeginLayer layer;
    // The layer margin grows with blur and shadow: blur 0, radius 4, offset (0, 2) gives 2 + 12 +
    // 2 = 16.
    CGFloat margin = 2 + blur * 3;
    // A shadow needs a color, a radius of at least 0 and a visible resolved alpha.
    if (shadowColor && shadowRadius >= 0) {
        RGBA color = context.resolve(*shadowColor, element);
        if (color.alpha > 0) {
            layer.shadow = display::Shadow{color, shadowRadius, shadowX, shadowY};
            margin += shadowRadius * 3 + std::max(std::abs(shadowX), std::abs(shadowY));
        }
    }
    layer.blur = blur;
    layer.invert = invert;
    // With no shadow, blur or inversion, no layer is added.
    if (!layer.shadow && blur <= 0 && !invert) return context.drawChildren(element);
    layer.bounds = outset(subtreeBounds(element), margin);
    context.add(layer);
    context.drawChildren(element);
    context.add(display::EndLayer{});
}

void ClipNode::draw(Element& element, DrawContext& context) const {
    // The clip covers the current frame and takes the node's shape.
    context.pushClip(context.frameOf(element), shape);
    context.drawChildren(element);
    context.popClip();
}

void ScaleNode::draw(Element& element, DrawContext& context) const {
    CGRect frame = context.frameOf(element);
    CGFloat ax = frame.origin.x + frame.size.width * anchor.x, ay = frame.origin.y + frame.size.height * anchor.y;
    // Scales about the anchor: x = 2 with ax = 10 gives tx = 10 - 20 = -10, so x = 10 maps back to
    // 10.
    context.pushTransform(display::BeginTransform{x, 0, 0, y, ax - x * ax, ay - y * ay});
    context.drawChildren(element);
    context.popTransform();
}

}  // namespace sys::detail
