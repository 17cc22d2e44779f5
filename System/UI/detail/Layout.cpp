// Layout of every kind of view: a parent proposes, the child chooses its size, the parent
// places it. Positions stay unrounded here; the painter rounds to device pixels.

#include <algorithm>
#include <cmath>
#include <numeric>
#include <type_traits>

#include "System/AppKit/NSImage.h"
#include "System/UI/GeometryReader.h"
#include "System/UI/SystemSymbol.h"
#include "System/UI/ViewGraph.h"
#include "System/UI/detail/LayoutContext.h"
#include "System/UI/detail/Nodes.h"
#include "System/UI/detail/TextFitting.h"

namespace sys::detail {

namespace {

// The length a shape, geometry reader, representable or a divider's long side takes in any
// dimension the proposal leaves unspecified.
constexpr CGFloat unspecifiedShapeLength = 10;

// True only for a present, finite value: nullopt and infinity both give false.
bool isFinite(std::optional<CGFloat> value) { return value && std::isfinite(*value); }

// Any axis other than vertical is treated as horizontal by both helpers.
CGFloat along(CGSize size, Axis axis) { return axis == Axis::vertical ? size.height : size.width; }
CGFloat across(CGSize size, Axis axis) { return axis == Axis::vertical ? size.width : size.height; }

// Takes insets off a proposed length. Nullopt and infinity pass through unchanged, and the result
// never drops below zero: 20 shrunk by 24 gives 0.
std::optional<CGFloat> shrink(std::optional<CGFloat> value, CGFloat by) {
    if (!value || std::isinf(*value)) return value;
    return std::max<CGFloat>(0, *value - by);
}

}  // namespace

// The single child measured as a container's child (no stack axis reaches it); nothing
// without a child.
CGSize measureContent(Element& element, ProposedViewSize proposal, LayoutContext& context) {
    // Called by single-child containers (buttons, frames, padding and the like) to size their one
    // child.
    Element* child = element.content();
    if (!child) return {};
    // Clears the stack axis, so a Spacer or Divider inside is sized as a free view and not as a
    // stack child.
    AxisScope scope(context, std::nullopt);
    return measure(*child, proposal, context);
}

// The single child at its size for `proposal`, aligned in `space`.
void placeContent(Element& element, ProposedViewSize proposal, Alignment alignment, const CGRect& space,
                  LayoutContext& context) {
    // With no child there is nothing to place, and the container's own frame is left as set.
    Element* child = element.content();
    if (!child) return;
    AxisScope scope(context, std::nullopt);
    // The child may come out larger than `space`; alignment then lets it overhang on the side the
    // alignment gives.
    CGSize size = measure(*child, proposal, context);
    place(*child, CGRect{alignment.place(size, space), size}, proposal, context);
}

CGSize measure(Element& element, ProposedViewSize proposal, LayoutContext& context) {
    // Cached sizes hold for one layout pass only: a new pass number throws out every entry, so
    // sizes from an earlier layout are never reused.
    if (element.cachePass != context.pass) {
        element.cache.clear();
        element.cachePass = context.pass;
    }
    for (const auto& entry : element.cache) {
        // Entries are matched by exact proposal equality, so 0 and nullopt are separate entries.
        if (entry.proposal == proposal) return entry.size;
    }
    CGSize size = element.node->sizeThatFits(element, proposal, context);
    // Keeps at most eight entries, dropping the oldest. A stack measures a child at 0, at infinity
    // and at its share, and again while placing, so the same proposals recur within one pass.
    if (element.cache.size() >= 8) element.cache.erase(element.cache.begin());
    element.cache.push_back({proposal, size});
    return size;
}

void place(Element& element, const CGRect& frame, ProposedViewSize proposal, LayoutContext& context) {
    // The frame is stored before the node places its children, because placeChildren reads
    // element.frame to position them.
    element.frame = frame;
    element.proposal = proposal;
    element.node->placeChildren(element, proposal, context);
}

// Defaults: one child, laid out as the element is ------------------------------------------

void ViewNode::update(Element&) const {}

CGSize ViewNode::sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    Element* child = element.content();
    if (!child) return {};
    // The stack axis reaches the child only for nodes that pass it on; otherwise it is cleared.
    AxisScope scope(context, passesStackAxis() ? context.stackAxis : std::nullopt);
    return measure(*child, proposal, context);
}

void ViewNode::placeChildren(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    Element* child = element.content();
    if (!child) return;
    AxisScope scope(context, passesStackAxis() ? context.stackAxis : std::nullopt);
    // The child receives the element's whole frame and the same proposal.
    place(*child, element.frame, proposal, context);
}

double ViewNode::layoutPriority(const Element&) const { return 0; }
double ViewNode::zIndex(const Element&) const { return 0; }

// Priority and z-index are read through the wrapped child, so a modifier never hides its content's
// values from the stack or the painter.
double ModifierNode::layoutPriority(const Element& element) const {
    Element* child = element.content();
    return child ? child->node->layoutPriority(*child) : 0;
}

double ModifierNode::zIndex(const Element& element) const {
    Element* child = element.content();
    return child ? child->node->zIndex(*child) : 0;
}

// The id comes from the wrapped content's node, so ForEach matching sees through modifiers.
ViewID ModifierNode::explicitId() const { return content.node()->explicitId(); }

// Leaves ----------------------------------------------------------------------------------

CGSize TextNode::sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    // Font, line limit, line spacing and minimum scale factor all come from the environment. Only
    // the fitted size is kept here.
    const auto& environment = element.env();
    return fitText(text, resolvedFont(environment), proposal, environment.lineLimit, environment.get<LineSpacingKey>(),
                   environment.get<MinimumScaleFactorKey>(), context.measurer)
        .size;
}

// Checked in order: an image's own size, then zero for no symbol, then a symbol with a known
// aspect ratio sized from the font (height 16 and ratio 1.5 give 24×16), then the symbol measured
// as text. The font defaults to body.
CGSize ImageNode::naturalSize(const Element& element, LayoutContext& context) const {
    if (image) return image->size();
    if (symbol.empty()) return {};
    auto font = element.env().font.value_or(Font::body()).resolve();
    if (auto ratio = SystemSymbol::aspectRatio(symbolName)) {
        const CGFloat height = SystemSymbol::height(font.size);
        return {height * *ratio, height};
    }
    return context.measurer.measure(symbol, font, std::nullopt, 1).size;
}

CGSize ImageNode::sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    CGSize natural = naturalSize(element, context);
    // A non-resizable image ignores the proposal entirely. A resizable one takes each proposed
    // dimension, using its natural size only where that dimension is unspecified.
    if (!resizable) return natural;
    return proposal.replacingUnspecified(natural);
}

CGSize ShapeNode::sizeThatFits(Element&, ProposedViewSize proposal, LayoutContext&) const {
    // A shape fills whatever is proposed; an unspecified dimension becomes 10.
    return proposal.replacingUnspecified({unspecifiedShapeLength, unspecifiedShapeLength});
}

CGSize SpacerNode::sizeThatFits(Element&, ProposedViewSize proposal, LayoutContext& context) const {
    // The minimum length falls back to the default spacing.
    const CGFloat minimum = minLength.value_or(View::defaultSpacing);
    // Along an offered dimension the spacer takes the offer but never less than the minimum. With
    // a minimum of 4: an offer of 0 gives 4, nullopt gives 4, and 50 gives 50.
    auto length = [minimum](std::optional<CGFloat> offered) { return offered ? std::max(*offered, minimum) : minimum; };
    // Inside a stack it grows only along the stack axis and is zero across it. Outside a stack
    // both dimensions grow.
    if (context.stackAxis == Axis::horizontal) return {length(proposal.width), 0};
    if (context.stackAxis == Axis::vertical) return {0, length(proposal.height)};
    return {length(proposal.width), length(proposal.height)};
}

CGSize DividerNode::sizeThatFits(Element&, ProposedViewSize proposal, LayoutContext& context) const {
    // One point thick across the stack's axis. In a horizontal stack it is a vertical line;
    // otherwise, including outside a stack, it is a horizontal one.
    if (context.stackAxis == Axis::horizontal) return {1, proposal.height.value_or(unspecifiedShapeLength)};
    return {proposal.width.value_or(unspecifiedShapeLength), 1};
}

bool ProgressNode::isCircular(const EnvironmentValues& environment) const {
    // An explicit style decides. Otherwise the bar is circular only when no fraction is given.
    if (environment.progressViewStyle == ProgressViewStyle::circular) return true;
    if (environment.progressViewStyle == ProgressViewStyle::linear) return false;
    return !fraction;
}

CGSize ProgressNode::sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext&) const {
    const auto& environment = element.env();
    const ControlSize size = environment.controlSize;
    if (isCircular(environment)) {
        // The side grows with control size: mini 10, small 16, large 48, and 32 for anything else.
        CGFloat side = size == ControlSize::mini ? 10 : size == ControlSize::small ? 16 : size == ControlSize::large ? 48 : 32;
        return {side, side};
    }
    CGFloat height = size == ControlSize::mini || size == ControlSize::small ? 4 : 6;
    // A linear bar takes a finite proposed width and falls back to 160 for nullopt or infinity.
    CGFloat width = proposal.width && std::isfinite(*proposal.width) ? *proposal.width : 160;
    return {width, height};
}

CGSize TextFieldNode::sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    auto font = element.env().font.value_or(Font::body()).resolve();
    // Height is the font's line height plus 8, rounded up, and never under 22: a line height of 17
    // gives 25.
    CGFloat height = std::max<CGFloat>(22, std::ceil(context.measurer.lineHeight(font) + 8));
    CGFloat width = proposal.width ? *proposal.width : 100;
    return {width, height};
}

CGSize RepresentableNodeBase::sizeThatFits(Element&, ProposedViewSize proposal, LayoutContext&) const {
    // Like a shape, it fills the proposal and uses 10 where a dimension is unspecified.
    return proposal.replacingUnspecified({unspecifiedShapeLength, unspecifiedShapeLength});
}

// Stacks ----------------------------------------------------------------------------------

namespace {

struct Share {
    ProposedViewSize proposal;
    CGSize size;
};

}  // namespace

std::vector<CGSize> StackNode::distribute(const std::vector<Element*>& children, ProposedViewSize proposal,
                                          LayoutContext& context) const {
    // Returns one size per child, in the order of `children`.
    const std::size_t n = children.size();
    std::vector<CGSize> sizes(n);
    const CGFloat gap = spacing.value_or(View::defaultSpacing);
    const std::optional<CGFloat> offered = axis == Axis::vertical ? proposal.height : proposal.width;
    const std::optional<CGFloat> crossing = axis == Axis::vertical ? proposal.width : proposal.height;
    auto proposing = [&](std::optional<CGFloat> length) {
        return axis == Axis::vertical ? ProposedViewSize{crossing, length} : ProposedViewSize{length, crossing};
    };
    // Children are measured with the stack axis set, so spacers and dividers inside orient along
    // it.
    AxisScope scope(context, axis);
    // With no length offered along the axis, each child takes its ideal length there and no
    // sharing happens.
    if (!offered) {
        for (std::size_t i = 0; i < n; ++i) sizes[i] = measure(*children[i], proposing(std::nullopt), context);
        return sizes;
    }
    // Least flexible first, higher priorities first as a group; each takes an equal share of
    // what remains.
    std::vector<double> flexibility(n), priority(n);
    for (std::size_t i = 0; i < n; ++i) {
        priority[i] = children[i]->node->layoutPriority(*children[i]);
        // Flexibility is the gap between a child's length at a zero proposal and at an infinite
        // one. Text that can shrink from 80 to 0 has flexibility 80; a spacer offered infinity has
        // infinite flexibility.
        CGFloat least = along(measure(*children[i], proposing(0.0), context), axis);
        CGFloat most = along(measure(*children[i], proposing(ProposedViewSize::infinity), context), axis);
        flexibility[i] = most - least;
    }
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    // The stable sort keeps equal children in source order. Higher priority comes first, then
    // lower flexibility, so rigid children claim their length before spacers take the rest.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (priority[a] != priority[b]) return priority[a] > priority[b];
        return flexibility[a] < flexibility[b];
    });
    // Gaps come off first. Callers return early on an empty list, so n - 1 here is at least zero.
    CGFloat remaining = *offered - gap * static_cast<CGFloat>(n - 1);
    std::size_t left = n;
    for (std::size_t index : order) {
        // Each child is offered an equal part of what is left among the children not yet sized. An
        // infinite remainder is passed on as is, and a negative one becomes 0.
        CGFloat share = std::isinf(remaining) ? remaining : std::max<CGFloat>(0, remaining) / static_cast<CGFloat>(left);
        sizes[index] = measure(*children[index], proposing(share), context);
        // The child's actual length is subtracted, not its share. Offered 100 with a gap of 10 and
        // two children: the text gets 45 and takes 30, so the spacer is then offered 60.
        remaining -= along(sizes[index], axis);
        --left;
    }
    return sizes;
}

namespace {

// Where a frame lies along the axis a guide measures: x for horizontal guides, y for vertical.
template <class Guide>
CGFloat guideOrigin(const CGRect& frame) {
    // Horizontal guides measure along x, vertical guides along y.
    if constexpr (std::is_same_v<Guide, HorizontalGuide>) return frame.origin.x;
    else return frame.origin.y;
}

// Searches the element and its whole subtree, depth first, for an alignment-guide node with this
// same guide.
template <class Guide>
bool containsGuide(const Element& element, const Guide& guide) {
    if (auto* node = dynamic_cast<const AlignmentGuideNodeOf<Guide>*>(element.node.get()); node && node->guide == guide) {
        return true;
    }
    return std::any_of(element.children.begin(), element.children.end(),
                       [&](const auto& child) { return containsGuide(*child, guide); });
}

// Declared ahead because innerGuide and explicitGuideOf call each other.
template <class Guide>
std::optional<CGFloat> explicitGuideOf(const Element& element, const Guide& guide);

// A guide's explicit value inside `element`, found below its content.
template <class Guide>
std::optional<CGFloat> innerGuide(const Element& element, const Guide& guide) {
    // Reads the content's explicit guide from the frames of the latest placement, then shifts it
    // into this element's coordinates by the content's offset from the element.
    const Element* content = element.content();
    if (!content) return std::nullopt;
    auto value = explicitGuideOf(*content, guide);
    if (value) *value += guideOrigin<Guide>(content->frame) - guideOrigin<Guide>(element.frame);
    return value;
}

template <class Guide>
std::optional<CGFloat> explicitGuideOf(const Element& element, const Guide& guide) {
    // When the element itself sets the guide, a node without a closure yields the guide's default
    // for the element's size.
    if (auto* node = dynamic_cast<const AlignmentGuideNodeOf<Guide>*>(element.node.get()); node && node->guide == guide) {
        if (!node->computeValue) return guide.defaultValue(element.frame.size);
        // The closure may read any guide of the view, either way.
        ViewDimensions dimensions{element.frame.size.width, element.frame.size.height,
                                  [&element](const HorizontalGuide& inner) { return innerGuide(element, inner); },
                                  [&element](const VerticalGuide& inner) { return innerGuide(element, inner); }};
        // The closure sees the view's size plus lookups for its inner guides in both directions,
        // each relative to this element's frame.
        return node->computeValue(dimensions);
    }
    // Otherwise the first child, in order, that yields a value wins, shifted by that child's
    // offset. A child at x 20 inside an element at x 0 whose guide reads 5 gives 25.
    for (const auto& child : element.children) {
        if (auto value = explicitGuideOf(*child, guide)) return *value + guideOrigin<Guide>(child->frame) - guideOrigin<Guide>(element.frame);
    }
    return std::nullopt;
}

// Where each child's guide lies from its leading (or top) edge, when a child gives an explicit
// value (placing it once to read its inner layout); none when every child takes the default,
// so the plain alignment holds. `proposalFor` is what a child of a size is placed with.
template <class Guide, class ProposalFor>
std::optional<std::vector<CGFloat>> lineUp(const std::vector<Element*>& children, const std::vector<CGSize>& sizes,
                                           const Guide& guide, bool ownGuide, Axis axis, ProposalFor proposalFor,
                                           LayoutContext& context) {
    // Skipped when the stack uses a built-in guide and no child sets it, so the plain alignment
    // applies without any trial placement.
    if (!ownGuide &&
        std::none_of(children.begin(), children.end(), [&](const Element* child) { return containsGuide(*child, guide); })) {
        return std::nullopt;
    }
    // The trial placements run with the stack axis set, as they will when the stack places its
    // children for real.
    AxisScope scope(context, axis);
    std::vector<CGFloat> values(children.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        // Every child starts from the guide's default for its size; only children that contain the
        // guide are overridden.
        values[i] = guide.defaultValue(sizes[i]);
        if (!containsGuide(*children[i], guide)) continue;
        // Placed at the origin just so their inner frames exist for explicitGuideOf to read. The
        // stack's real placement overwrites these frames afterwards.
        place(*children[i], CGRect{{}, sizes[i]}, proposalFor(sizes[i]), context);
        if (auto value = explicitGuideOf(*children[i], guide)) values[i] = *value;
    }
    return values;
}

}  // namespace

// Public entry points, one for each guide direction, onto the shared template.
std::optional<CGFloat> explicitGuide(const Element& element, const HorizontalGuide& guide) {
    return explicitGuideOf(element, guide);
}

std::optional<CGFloat> explicitGuide(const Element& element, const VerticalGuide& guide) {
    return explicitGuideOf(element, guide);
}

std::optional<std::vector<CGFloat>> StackNode::guideValues(const std::vector<Element*>& children,
                                                           const std::vector<CGSize>& sizes, ProposedViewSize proposal,
                                                           LayoutContext& context) const {
    // A vertical stack lines children up across x, so it uses a horizontal guide: the custom one
    // when set, otherwise the stack's built-in alignment. A horizontal stack mirrors this with
    // vertical guides.
    if (axis == Axis::vertical) {
        const HorizontalGuide guide = customHorizontal ? HorizontalGuide(*customHorizontal) : HorizontalGuide(horizontal);
        return lineUp(children, sizes, guide, customHorizontal != nullptr, axis,
                      [&](CGSize size) { return ProposedViewSize{proposal.width, size.height}; }, context);
    }
    const VerticalGuide guide = customVertical ? VerticalGuide(*customVertical) : VerticalGuide(vertical);
    return lineUp(children, sizes, guide, customVertical != nullptr, axis,
                  [&](CGSize size) { return ProposedViewSize{size.width, proposal.height}; }, context);
}

CGSize StackNode::sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    // Group and ForEach children are flattened in, and EmptyView is dropped, before sizing.
    std::vector<Element*> children;
    layoutChildren(element, children);
    // An empty stack is zero-sized, and distribute is never called with no children.
    if (children.empty()) return {};
    auto sizes = distribute(children, proposal, context);
    // The gaps between children start the total length along the axis.
    CGFloat length = spacing.value_or(View::defaultSpacing) * static_cast<CGFloat>(children.size() - 1);
    CGFloat breadth = 0;
    for (const auto& size : sizes) {
        length += along(size, axis);
        breadth = std::max(breadth, across(size, axis));
    }
    if (auto guides = guideValues(children, sizes, proposal, context)) {
        // Lined up on the guide, the stack spans the furthest reach on either side of it.
        CGFloat before = 0, after = 0;
        // Child A, 40 wide with its guide at 10, and child B, 20 wide with its guide at 15, give a
        // reach of 15 before the guide and 30 after it, so the breadth is 45 rather than 40.
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            before = std::max(before, (*guides)[i]);
            after = std::max(after, across(sizes[i], axis) - (*guides)[i]);
        }
        breadth = before + after;
    }
    return axis == Axis::vertical ? CGSize{breadth, length} : CGSize{length, breadth};
}

void StackNode::placeChildren(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    std::vector<Element*> children;
    layoutChildren(element, children);
    if (children.empty()) return;
    // The same proposal as in sizeThatFits, so the measure cache returns the same sizes.
    auto sizes = distribute(children, proposal, context);
    const std::optional<CGFloat> crossing = axis == Axis::vertical ? proposal.width : proposal.height;
    const CGFloat gap = spacing.value_or(View::defaultSpacing);
    const CGRect frame = element.frame;
    const auto guides = guideValues(children, sizes, proposal, context);
    // The line the children's guides meet on, across the axis.
    CGFloat line = axis == Axis::vertical ? frame.origin.x : frame.origin.y;
    // The line sits at the largest guide value, so the child reaching furthest before the guide
    // starts at the stack's edge. Each other child starts at line minus its own guide value.
    if (guides) line += *std::max_element(guides->begin(), guides->end());
    AxisScope scope(context, axis);
    CGFloat position = axis == Axis::vertical ? frame.origin.y : frame.origin.x;
    for (std::size_t i = 0; i < children.size(); ++i) {
        CGSize size = sizes[i];
        CGRect rect{{}, size};
        if (axis == Axis::vertical) {
            rect.origin.y = position;
            Alignment alignment{horizontal, VerticalAlignment::top};
            // Only the x of this alignment is used, since y is always the running position along
            // the stack.
            rect.origin.x = guides ? line - (*guides)[i] : alignment.place(size, frame).x;
            // Each child is proposed the stack's cross proposal and its own length along the axis.
            place(*children[i], rect, ProposedViewSize{crossing, size.height}, context);
        } else {
            rect.origin.x = position;
            Alignment alignment{HorizontalAlignment::leading, vertical};
            rect.origin.y = guides ? line - (*guides)[i] : alignment.place(size, frame).y;
            place(*children[i], rect, ProposedViewSize{size.width, crossing}, context);
        }
        // The running position advances by the child's length plus the gap, so gaps fall only
        // between children.
        position += along(size, axis) + gap;
    }
}

CGSize ZStackNode::sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    std::vector<Element*> children;
    layoutChildren(element, children);
    // A z-stack does not pass a stack axis to its children.
    AxisScope scope(context, std::nullopt);
    // The size is the largest width and the largest height over all children, each child proposed
    // the whole proposal. An empty z-stack is zero-sized.
    CGSize result{};
    for (auto* child : children) {
        CGSize size = measure(*child, proposal, context);
        result.width = std::max(result.width, size.width);
        result.height = std::max(result.height, size.height);
    }
    return result;
}

void ZStackNode::placeChildren(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    std::vector<Element*> children;
    layoutChildren(element, children);
    AxisScope scope(context, std::nullopt);
    for (auto* child : children) {
        CGSize size = measure(*child, proposal, context);
        // Each child keeps its own size and is aligned inside the z-stack's frame.
        place(*child, CGRect{alignment.place(size, element.frame), size}, proposal, context);
    }
}

// Scrolling and geometry ------------------------------------------------------------------

ProposedViewSize ScrollViewNode::contentProposal(ProposedViewSize proposal) const {
    // Scrolling axes are left unspecified, so the content takes its ideal length there; the other
    // axes are passed on.
    return ProposedViewSize{horizontal ? std::nullopt : proposal.width, vertical ? std::nullopt : proposal.height};
}

CGSize ScrollViewNode::sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    Element* child = element.content();
    // The scroll view fills the proposal; only unspecified dimensions fall back to the content's
    // size, or to zero with no content.
    if (!child) return proposal.replacingUnspecified({});
    AxisScope scope(context, std::nullopt);
    return proposal.replacingUnspecified(measure(*child, contentProposal(proposal), context));
}

void ScrollViewNode::placeChildren(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    Element* child = element.content();
    if (!child) return;
    AxisScope scope(context, std::nullopt);
    auto childProposal = contentProposal(proposal);
    CGSize size = measure(*child, childProposal, context);
    auto& state = element.stateAs<ScrollState>();
    // The content and viewport sizes are stored for scrolling to read, and the offset is clamped
    // to the new limits, so shrinking content never leaves it scrolled past the end.
    state.content = size;
    state.viewport = element.frame.size;
    CGPoint limit = state.maxOffset();
    state.offset.x = std::clamp<CGFloat>(state.offset.x, 0, limit.x);
    state.offset.y = std::clamp<CGFloat>(state.offset.y, 0, limit.y);
    const CGRect& frame = element.frame;
    CGPoint origin;
    // Content narrower than the view across its axis is centred, as the platform does.
    origin.x = horizontal ? frame.origin.x - state.offset.x
                          : frame.origin.x + std::max<CGFloat>(0, (frame.size.width - size.width) / 2);
    origin.y = vertical ? frame.origin.y - state.offset.y
                        : frame.origin.y + std::max<CGFloat>(0, (frame.size.height - size.height) / 2);
    place(*child, CGRect{origin, size}, childProposal, context);
}

CGSize GeometryReaderNode::sizeThatFits(Element&, ProposedViewSize proposal, LayoutContext&) const {
    // Fills the proposal, with 10 for any unspecified dimension.
    return proposal.replacingUnspecified({unspecifiedShapeLength, unspecifiedShapeLength});
}

namespace {

// The size the content was last built for. It stays nullopt until the first placement.
struct GeometryState : ElementState {
    std::optional<CGSize> size;
};

}  // namespace

void GeometryReaderNode::update(Element& element) const {
    auto& state = element.stateAs<GeometryState>();
    // Before the first layout the content is built for a zero size at the element's current
    // origin.
    CGSize size = state.size.value_or(CGSize{});
    updateChild(element, content(GeometryProxy{size, CGRect{element.frame.origin, size}}), element.environment);
}

void GeometryReaderNode::placeChildren(Element& element, ProposedViewSize, LayoutContext& context) const {
    auto& state = element.stateAs<GeometryState>();
    // Comparing against nullopt counts as changed, so the first placement always builds the
    // content again with the real size.
    if (state.size != element.frame.size) {
        // The content depends on the size, known only now: it is made again for it.
        state.size = element.frame.size;
        // Keeps the animation of the update under way in force, so children made or changed by
        // this rebuild animate with it.
        AnimationScope animation(currentAnimation());
        updateChild(element, content(GeometryProxy{element.frame.size, element.frame}), element.environment);
    }
    // The content is proposed exactly the reader's size and pinned to its top-leading corner.
    placeContent(element, ProposedViewSize::exactly(element.frame.size), Alignment::topLeading(), element.frame, context);
}

// Buttons ---------------------------------------------------------------------------------

namespace {

// The smallest bordered-button height for each control size. The last return covers values outside
// the listed cases.
CGFloat minimumButtonHeight(ControlSize size) {
    switch (size) {
    case ControlSize::mini: return 16;
    case ControlSize::small: return 19;
    case ControlSize::regular: return 22;
    case ControlSize::large: return 28;
    }
    return 22;
}

}  // namespace

// The bezel's padding around the label for each control size, with the regular values as the
// fallback.
EdgeInsets ButtonNode::bezelInsets(const Element& element) {
    switch (element.env().controlSize) {
    case ControlSize::mini: return {1, 6, 1, 6};
    case ControlSize::small: return {2, 8, 2, 8};
    case ControlSize::regular: return {3, 12, 3, 12};
    case ControlSize::large: return {5, 16, 5, 16};
    }
    return {3, 12, 3, 12};
}

CGSize ButtonNode::sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    // A button without a label is zero-sized.
    if (!element.content()) return {};
    if (!isBordered(element)) return measureContent(element, proposal, context);
    EdgeInsets insets = bezelInsets(element);
    // A bordered label is measured inside the proposal less the bezel insets, then the insets are
    // added back. The height never drops under the control size's minimum, so a short label still
    // gets 22 in the regular size.
    CGSize label = measureContent(element, {shrink(proposal.width, insets.horizontal()), shrink(proposal.height, insets.vertical())}, context);
    return {label.width + insets.horizontal(),
            std::max(label.height + insets.vertical(), minimumButtonHeight(element.env().controlSize))};
}

void ButtonNode::placeChildren(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    Element* child = element.content();
    if (!child) return;
    AxisScope scope(context, std::nullopt);
    if (!isBordered(element)) {
        // A borderless label takes the button's whole frame.
        place(*child, element.frame, proposal, context);
        return;
    }
    EdgeInsets insets = bezelInsets(element);
    ProposedViewSize inner{shrink(proposal.width, insets.horizontal()), shrink(proposal.height, insets.vertical())};
    // A bordered label is measured for the shrunk proposal and centred in the full frame, so any
    // extra height from the minimum is split above and below it.
    placeContent(element, inner, Alignment::center(), element.frame, context);
}

// Layout modifiers ------------------------------------------------------------------------

ProposedViewSize FrameNode::childProposal(ProposedViewSize proposal) const {
    // A fixed width or height replaces the proposal in that dimension; the other passes through
    // unchanged.
    return {width ? width : proposal.width, height ? height : proposal.height};
}

CGSize FrameNode::sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    CGSize size = measureContent(element, childProposal(proposal), context);
    // Fixed dimensions win, and the child's size fills any dimension the frame leaves open.
    return {width.value_or(size.width), height.value_or(size.height)};
}

void FrameNode::placeChildren(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    // The child may differ from the frame's size and is aligned inside it by the frame's
    // alignment.
    placeContent(element, childProposal(proposal), alignment, element.frame, context);
}

namespace {

std::optional<CGFloat> clampProposal(std::optional<CGFloat> offered, std::optional<CGFloat> minimum,
                                     std::optional<CGFloat> ideal, std::optional<CGFloat> maximum) {
    // An unspecified offer falls back to the ideal, and with no ideal it stays unspecified.
    if (!offered) offered = ideal;
    if (!offered) return std::nullopt;
    CGFloat value = *offered;
    // The maximum is applied first and the minimum after, so the minimum wins when both conflict.
    // An offer of 500 with a maximum of 300 and a minimum of 100 gives 300.
    if (maximum && value > *maximum) value = *maximum;
    if (minimum && value < *minimum) value = *minimum;
    return value;
}

// One dimension of a flexible frame: the child's size clamped into the bounds, except that a
// finite proposal larger than the minimum with a maximum of infinity takes the proposal.
CGFloat flexibleLength(CGFloat child, std::optional<CGFloat> offered, std::optional<CGFloat> minimum,
                       std::optional<CGFloat> ideal, std::optional<CGFloat> maximum) {
    // With no bounds the frame hugs its child, except that an unspecified offer takes the ideal
    // when one is given.
    if (!minimum && !maximum) return !offered && ideal ? *ideal : child;
    if (!offered && ideal) child = *ideal;
    CGFloat value = child;
    if (maximum && value > *maximum) value = *maximum;
    if (minimum && value < *minimum) value = *minimum;
    // Offered 320 with a maximum of infinity, a child 80 wide still yields 320. An infinite offer
    // fails isFinite and keeps the clamped child size, and an offer at or under the minimum keeps
    // the minimum.
    if (maximum && std::isinf(*maximum) && isFinite(offered) && *offered > minimum.value_or(0)) value = *offered;
    return value;
}

}  // namespace

ProposedViewSize FlexFrameNode::childProposal(ProposedViewSize proposal) const {
    // The child is proposed the offer clamped into the bounds, or the ideal when nothing is
    // offered.
    return {clampProposal(proposal.width, bounds.minWidth(), bounds.idealWidth(), bounds.maxWidth()),
            clampProposal(proposal.height, bounds.minHeight(), bounds.idealHeight(), bounds.maxHeight())};
}

CGSize FlexFrameNode::sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    CGSize size = measureContent(element, childProposal(proposal), context);
    return {flexibleLength(size.width, proposal.width, bounds.minWidth(), bounds.idealWidth(), bounds.maxWidth()),
            flexibleLength(size.height, proposal.height, bounds.minHeight(), bounds.idealHeight(), bounds.maxHeight())};
}

void FlexFrameNode::placeChildren(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    // The child is aligned inside the frame's final size by the bounds' alignment.
    placeContent(element, childProposal(proposal), bounds.alignment(), element.frame, context);
}

ProposedViewSize PaddingNode::childProposal(ProposedViewSize proposal) const {
    // The child is offered the proposal less the insets on each axis, never below zero.
    return {shrink(proposal.width, insets.horizontal()), shrink(proposal.height, insets.vertical())};
}

CGSize PaddingNode::sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    CGSize size = measureContent(element, childProposal(proposal), context);
    // The insets are added to the child's size, so a padded view reports at least the total
    // insets.
    return {size.width + insets.horizontal(), size.height + insets.vertical()};
}

void PaddingNode::placeChildren(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    const CGRect& f = element.frame;
    // The inner rect starts at the leading and top insets, and its size is clamped at zero when
    // the frame is smaller than the insets.
    CGRect inside{{f.origin.x + insets.leading, f.origin.y + insets.top},
                  {std::max<CGFloat>(0, f.size.width - insets.horizontal()), std::max<CGFloat>(0, f.size.height - insets.vertical())}};
    placeContent(element, childProposal(proposal), Alignment::topLeading(), inside, context);
}

ProposedViewSize FixedSizeNode::childProposal(ProposedViewSize proposal) const {
    // Fixed axes are left unspecified, so the child takes its ideal length there.
    return {horizontal ? std::nullopt : proposal.width, vertical ? std::nullopt : proposal.height};
}

CGSize FixedSizeNode::sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    // The child's size is reported unchanged, even when it exceeds the proposal.
    return measureContent(element, childProposal(proposal), context);
}

void FixedSizeNode::placeChildren(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    // When the child is larger than the frame, centring makes it overhang equally on both sides.
    placeContent(element, childProposal(proposal), Alignment::center(), element.frame, context);
}

ProposedViewSize AspectRatioNode::childProposal(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    Element* child = element.content();
    if (!child) return proposal;
    // Without an explicit ratio, the ratio is the child's ideal width over its ideal height.
    CGFloat r = ratio.value_or(0);
    CGSize ideal{};
    // The ideal size is measured only when needed: when no ratio is given, or when a proposed
    // dimension is missing or infinite.
    if (!ratio || !isFinite(proposal.width) || !isFinite(proposal.height)) ideal = measure(*child, ProposedViewSize{}, context);
    if (!ratio) r = ideal.height > 0 ? ideal.width / ideal.height : 1;
    // A ratio that is zero, negative or not finite falls back to 1.
    if (r <= 0 || !std::isfinite(r)) r = 1;
    const bool width = isFinite(proposal.width), height = isFinite(proposal.height);
    CGSize size;
    if (width && height) {
        // The largest size of the ratio inside the proposal, or the smallest that covers it.
        CGFloat byHeight = *proposal.height * r;
        // Proposed 200×100 with a ratio of 1, fit takes min(200, 100) and gives 100×100, while
        // fill takes max and gives 200×200.
        size.width = mode == ContentMode::fit ? std::min(*proposal.width, byHeight) : std::max(*proposal.width, byHeight);
        size.height = size.width / r;
    } else if (width) {
        // With only a finite width, the height follows from the ratio. With only a finite height,
        // the width does.
        size = {*proposal.width, *proposal.width / r};
    } else if (height) {
        size = {*proposal.height * r, *proposal.height};
    } else {
        // With neither dimension finite, the child's ideal width is kept and the height follows
        // from the ratio.
        size = {ideal.width, ideal.width / r};
    }
    // The child is proposed exactly this size, so it may still report a different one.
    return ProposedViewSize::exactly(size);
}

CGSize AspectRatioNode::sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    // The node reports the child's answer to the exact proposal, not the computed size itself.
    return measureContent(element, childProposal(element, proposal, context), context);
}

void AspectRatioNode::placeChildren(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    placeContent(element, childProposal(element, proposal, context), Alignment::center(), element.frame, context);
}

CGSize DecorationNode::sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    Element* child = element.content();
    // Only the first child, the decorated view, sets the size; the decoration never changes it.
    return child ? measure(*child, proposal, context) : CGSize{};
}

void DecorationNode::placeChildren(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    // Placement needs both children, and with fewer nothing is placed.
    if (element.children.size() < 2) return;
    // The decorated view is placed before the scope below, so it still sees any stack axis from
    // above.
    place(*element.children[0], element.frame, proposal, context);
    AxisScope scope(context, std::nullopt);
    auto exact = ProposedViewSize::exactly(element.frame.size);
    Element& decoration = *element.children[1];
    // The decoration is proposed exactly the decorated view's frame size and aligned inside that
    // frame at whatever size it takes.
    CGSize size = measure(decoration, exact, context);
    place(decoration, CGRect{alignment.place(size, element.frame), size}, exact, context);
}

}  // namespace sys::detail
