/*
 * Walks the element tree once per frame, appending display items to the list and, when a hit
 * vector is given, one HitEntry per element. drawElement settles the element's frame animation and
 * transition at time `now`, wraps what the node draws in an opacity layer and a transform when the
 * transition effect asks, and sets `animating` while anything still moves. The transform and clip
 * stacks mirror the BeginTransform and BeginClip items, so toRoot and addHit can record rectangles
 * in root coordinates; each push must be matched by its pop in reverse order. Content shapes stay
 * on a stack while their subtree draws, so hits inside it are bounded by the innermost shape.
 */
#include "System/UI/detail/DrawContext.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "System/UI/Color.h"
#include "System/UI/EnvironmentValues.h"
#include "System/UI/ViewGraph.h"
#include "System/UI/detail/ContentShapeNode.h"
#include "System/UI/detail/Nodes.h"

namespace sys::detail {

namespace {

// Mixes each field linearly: t = 0 gives `a`, t = 1 gives `b`, and t = 0.5 between widths 100 and
// 200 gives 150.
CGRect lerp(const CGRect& a, const CGRect& b, double t) {
    auto mix = [t](CGFloat x, CGFloat y) { return x + (y - x) * t; };
    return CGRect{{mix(a.origin.x, b.origin.x), mix(a.origin.y, b.origin.y)},
                  {mix(a.size.width, b.size.width), mix(a.size.height, b.size.height)}};
}

// Where the rectangles do not overlap, the size clamps to zero: {0,0,10,10} and {20,0,10,10} give
// x0 = 20, x1 = 10, so width 0, and a zero-size clip contains no point.
CGRect intersect(const CGRect& a, const CGRect& b) {
    CGFloat x0 = std::max(a.origin.x, b.origin.x), y0 = std::max(a.origin.y, b.origin.y);
    CGFloat x1 = std::min(a.origin.x + a.size.width, b.origin.x + b.size.width);
    CGFloat y1 = std::min(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return CGRect{{x0, y0}, {std::max<CGFloat>(0, x1 - x0), std::max<CGFloat>(0, y1 - y0)}};
}

}  // namespace

DrawContext::DrawContext(ViewGraph& graph, DisplayList& list, std::vector<HitEntry>* hits, double now)
    : graph(graph), list(list), now(now), hits_(hits) {
    // The bottom of the clip stack is a square 2e9 wide around the origin, so the first pushClip
    // intersects with something that holds any realistic rectangle; popClip keeps this entry.
    constexpr CGFloat everywhere = 1e9;
    clips_.push_back(CGRect{{-everywhere, -everywhere}, {2 * everywhere, 2 * everywhere}});
}

CGRect DrawContext::frameOf(const Element& element) const {
    // Without a running animation this is the laid-out frame; otherwise it moves from `run.from`
    // toward that frame by the animation's progress at now - start.
    if (!element.frameAnimation) return element.frame;
    const auto& run = *element.frameAnimation;
    return lerp(run.from, element.frame, run.animation.progress(now - run.start));
}

RGBA DrawContext::resolve(const Color& color, const Element& element) const { return color.resolve(element.env().colorScheme); }

void DrawContext::drawElement(Element& element) {
    if (element.frameAnimation) {
        // A finished animation is dropped here, so frameOf returns the laid-out frame for the rest
        // of this draw; an unfinished one asks for another frame.
        if (element.frameAnimation->animation.isFinished(now - element.frameAnimation->start)) element.frameAnimation.reset();
        else animating = true;
    }
    // A content shape bounds where the pointer lands on the view and everything in it.
    struct ShapeScope {
        std::vector<std::pair<ShapeGeometry, CGRect>>* shapes = nullptr;
        // Pops the shape pushed below on every way out of drawElement, including the early return
        // without an effect, so the shape covers exactly this element's subtree.
        ~ShapeScope() {
            if (shapes) shapes->pop_back();
        }
    } shapeScope;
    if (auto* shaped = dynamic_cast<const ContentShapeNode*>(element.node.get())) {
        hitShapes_.emplace_back(shaped->shape, toRoot(frameOf(element)));
        shapeScope.shapes = &hitShapes_;
    }
    // The element's hit is added before its node draws its children, so entries come parent first,
    // then descendants.
    addHit(element, frameOf(element));
    std::optional<AnyTransition::Effect> effect;
    if (element.transition) {
        const auto& run = *element.transition;
        double progress = run.animation.progress(now - run.start);
        // A removal runs the transition backwards: 0.25 of the way through gives the effect
        // progress 0.75.
        if (!run.inserting) progress = 1 - progress;
        effect = run.transition.effect(progress, run.inserting, element.frame, run.container);
        if (run.animation.isFinished(now - run.start)) {
            // Only an insertion's run is cleared when finished; a finished removal keeps its run,
            // which then yields effect progress 0.
            if (run.inserting) element.transition.reset();
        } else {
            animating = true;
        }
    }
    if (!effect) {
        element.node->draw(element, *this);
        return;
    }
    CGRect frame = frameOf(element);
    bool layered = effect->opacity < 1;
    bool moved = effect->dx != 0 || effect->dy != 0 || effect->scale != 1;
    // The layer spans a 20000-point square around the frame's origin, so content reaching outside
    // the frame is not cut off by it.
    if (layered) add(display::BeginLayer::withOpacity(CGRect{{frame.origin.x - 1e4, frame.origin.y - 1e4}, {2e4, 2e4}}, effect->opacity));
    if (moved) {
        CGFloat ax = frame.origin.x + frame.size.width * effect->anchor.x;
        CGFloat ay = frame.origin.y + frame.size.height * effect->anchor.y;
        // Scales about the anchor, then shifts: with ax = 50 and scale 0.5, tx = 50 - 25 = 25, so
        // x = 50 maps to 0.5 * 50 + 25 = 50 and the anchor stays put.
        pushTransform(display::BeginTransform{effect->scale, 0, 0, effect->scale, ax - effect->scale * ax + effect->dx,
                                              ay - effect->scale * ay + effect->dy});
    }
    element.node->draw(element, *this);
    // Closed in reverse of the order opened, so the display items nest.
    if (moved) popTransform();
    if (layered) add(display::EndLayer{});
}

void DrawContext::drawChildren(Element& element) {
    for (auto& child : element.children) drawElement(*child);
    // Leaving children draw after live ones, so they show on top and their hit entries come later.
    for (auto& child : element.leaving) drawElement(*child);
}

void DrawContext::drawInOrder(Element& element, const std::vector<Element*>& ordered) {
    // The caller gives the order of the live children; leaving children still follow at the end.
    for (auto* child : ordered) drawElement(*child);
    for (auto& child : element.leaving) drawElement(*child);
}

void DrawContext::pushTransform(const display::BeginTransform& t) {
    add(t);
    // The new matrix is the current one times `t`, and the stack starts at identity, so back()
    // always holds the full map to root.
    const Affine& m = transforms_.back();
    // The new transform applies first, then the ones around it.
    transforms_.push_back(Affine{m.a * t.a + m.c * t.b, m.b * t.a + m.d * t.b, m.a * t.c + m.c * t.d,
                                 m.b * t.c + m.d * t.d, m.a * t.tx + m.c * t.ty + m.tx, m.b * t.tx + m.d * t.ty + m.ty});
}

void DrawContext::popTransform() {
    add(display::EndTransform{});
    // The identity at the bottom is kept so transforms_.back() stays valid.
    if (transforms_.size() > 1) transforms_.pop_back();
}

void DrawContext::pushClip(const CGRect& rect, const ShapeGeometry& shape) {
    add(display::BeginClip{rect, shape});
    // The hit clip is the root bounding box of `rect` intersected with the enclosing clip; the
    // shape narrows only the drawing, not this box.
    clips_.push_back(intersect(clips_.back(), toRoot(rect)));
}

void DrawContext::popClip() {
    add(display::EndClip{});
    if (clips_.size() > 1) clips_.pop_back();
}

CGRect DrawContext::toRoot(const CGRect& rect) const {
    const Affine& m = transforms_.back();
    // Maps the four corners and returns their bounding box: under scale 2 with tx = ty = 10,
    // {0,0,5,5} becomes {10,10,10,10}.
    CGFloat xs[4] = {rect.origin.x, rect.origin.x + rect.size.width, rect.origin.x, rect.origin.x + rect.size.width};
    CGFloat ys[4] = {rect.origin.y, rect.origin.y, rect.origin.y + rect.size.height, rect.origin.y + rect.size.height};
    CGFloat x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    for (int i = 0; i < 4; ++i) {
        CGFloat x = m.a * xs[i] + m.c * ys[i] + m.tx, y = m.b * xs[i] + m.d * ys[i] + m.ty;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    return CGRect{{x0, y0}, {x1 - x0, y1 - y0}};
}

void DrawContext::addHit(Element& element, const CGRect& rect) {
    if (!hits_) return;
    HitEntry entry{element.handle, toRoot(rect), clips_.back(), std::nullopt, {}};
    // The innermost enclosing content shape bounds this hit by default.
    if (!hitShapes_.empty()) std::tie(entry.shape, entry.shapeRect) = hitShapes_.back();
    // A modifier around a content shape (a tap gesture over it) is hit by that shape too.
    for (Element* inner = element.content(); inner && dynamic_cast<const ModifierNode*>(element.node.get());
         inner = dynamic_cast<const ModifierNode*>(inner->node.get()) ? inner->content() : nullptr) {
        if (auto* shaped = dynamic_cast<const ContentShapeNode*>(inner->node.get())) {
            entry.shape = shaped->shape;
            entry.shapeRect = toRoot(frameOf(*inner));
            break;
        }
    }
    hits_->push_back(std::move(entry));
}

bool HitEntry::contains(CGPoint point) const {
    auto inside = [&point](const CGRect& r) {
        // Half-open tests: a point on the right or bottom edge is outside.
        return point.x >= r.origin.x && point.y >= r.origin.y && point.x < r.origin.x + r.size.width &&
               point.y < r.origin.y + r.size.height;
    };
    return inside(clip) && inside(rect) && (!shape || shape->contains(shapeRect, point));
}

}  // namespace sys::detail
