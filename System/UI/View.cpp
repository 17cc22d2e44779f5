/*
 * Implements View's modifiers by wrapping the receiver in a new node rather than changing it.
 * Layout, drawing, interaction, life-cycle and presentation modifiers each build a modifier node
 * that holds the content and its settings. Environment modifiers all become an EnvironmentNode
 * whose stored function edits the values passed down to the content. Chained calls therefore nest
 * outward, the last call outermost. Several modifiers reduce to others: padding to EdgeInsets,
 * clipped and cornerRadius to clipShape, foregroundStyle to foregroundColor, and
 * preferredColorScheme to a preference.
 */
#include "System/UI/View.h"

#include "System/UI/HoverTracking.h"
#include "System/UI/Color.h"
#include "System/UI/EnvironmentValues.h"
#include "System/UI/Shape.h"
#include "System/UI/Text.h"
#include "System/UI/detail/Nodes.h"

namespace sys {

namespace {

// A modifier node of type N around `content`, set up by `setUp`.
template <class N, class F>
View wrap(const View& content, F setUp) {
    // The node is built mutable and filled by setUp, then handed out only as a const ViewNode
    // pointer, so it cannot change once the View exists.
    auto node = std::make_shared<N>();
    node->content = content;
    setUp(*node);
    return View(std::shared_ptr<const detail::ViewNode>(std::move(node)));
}

// change is captured by reference but moved out inside setUp, which runs before wrap returns, so
// the reference never outlives the call.
View withEnvironment(const View& content, std::function<void(EnvironmentValues&)> change) {
    return wrap<detail::EnvironmentNode>(content, [&](auto& n) { n.change = std::move(change); });
}

}  // namespace

// A default-constructed View still holds a node, an EmptyNode, so it can be measured and drawn
// like any other view.
View::View() : node_(std::make_shared<detail::EmptyNode>()) {}

// Layout ----------------------------------------------------------------------------------

View View::frame(std::optional<CGFloat> width, std::optional<CGFloat> height, Alignment alignment) const {
    // A nullopt width or height is stored as it is; FrameNode's layout decides what an absent
    // dimension means.
    return wrap<detail::FrameNode>(*this, [&](auto& n) {
        n.width = width;
        n.height = height;
        n.alignment = alignment;
    });
}

View View::frame(const FrameBounds& bounds) const {
    // Minimum, ideal and maximum bounds go to a separate FlexFrameNode, not to the fixed
    // FrameNode.
    return wrap<detail::FlexFrameNode>(*this, [&](auto& n) { n.bounds = bounds; });
}

// The same length on every edge, for example padding(8) gives 8 on top, leading, bottom and
// trailing.
View View::padding(CGFloat length) const { return padding(EdgeInsets::all(length)); }

View View::padding(Edge::Set edges, std::optional<CGFloat> length) const {
    // Without a length each edge in the set gets defaultPadding.
    return padding(EdgeInsets::edges(edges, length.value_or(defaultPadding)));
}

View View::padding(const EdgeInsets& insets) const {
    return wrap<detail::PaddingNode>(*this, [&](auto& n) { n.insets = insets; });
}

View View::fixedSize(bool horizontal, bool vertical) const {
    // Each axis is stored separately, so fixedSize(true, false) fixes only the width.
    return wrap<detail::FixedSizeNode>(*this, [&](auto& n) {
        n.horizontal = horizontal;
        n.vertical = vertical;
    });
}

View View::layoutPriority(double priority) const {
    return wrap<detail::LayoutPriorityNode>(*this, [&](auto& n) { n.priority = priority; });
}

View View::aspectRatio(std::optional<CGFloat> ratio, ContentMode contentMode) const {
    // A nullopt ratio is kept as nullopt rather than replaced with a number here.
    return wrap<detail::AspectRatioNode>(*this, [&](auto& n) {
        n.ratio = ratio;
        n.mode = contentMode;
    });
}

View View::background(const View& background, Alignment alignment) const {
    // Background and overlay share DecorationNode and differ only in isOverlay, which this call
    // leaves at its default.
    return wrap<detail::DecorationNode>(*this, [&](auto& n) {
        n.decoration = background;
        n.alignment = alignment;
    });
}

View View::overlay(const View& overlay, Alignment alignment) const {
    // isOverlay set marks the decoration as the overlay variant of the same node.
    return wrap<detail::DecorationNode>(*this, [&](auto& n) {
        n.decoration = overlay;
        n.alignment = alignment;
        n.isOverlay = true;
    });
}

View View::zIndex(double value) const {
    // The value is only stored; how siblings are ordered by it is left to ZIndexNode.
    return wrap<detail::ZIndexNode>(*this, [&](auto& n) { n.value = value; });
}

// Windows here have no unsafe areas: the view already reaches every edge.
View View::ignoresSafeArea() const { return *this; }
// The edge set is ignored, just as the overload above returns the view unchanged.
View View::edgesIgnoringSafeArea(Edge::Set) const { return *this; }

// Drawing ---------------------------------------------------------------------------------

View View::offset(CGFloat x, CGFloat y) const {
    // The offset is stored in its own node and does not change the content's proposal or size
    // here.
    return wrap<detail::OffsetNode>(*this, [&](auto& n) {
        n.x = x;
        n.y = y;
    });
}

View View::opacity(double value) const {
    return wrap<detail::OpacityNode>(*this, [&](auto& n) { n.value = value; });
}

View View::shadow(const Color& color, CGFloat radius, CGFloat x, CGFloat y) const {
    // Shadow, blur and colorInvert each build a separate EffectNode, so blur(2).shadow(4) nests
    // two effect nodes instead of merging them.
    return wrap<detail::EffectNode>(*this, [&](auto& n) {
        n.shadowColor = color;
        n.shadowRadius = radius;
        n.shadowX = x;
        n.shadowY = y;
    });
}

// The platform's default shadow colour: black at a third.
View View::shadow(CGFloat radius) const { return shadow(Color(0, 0, 0, 0.33), radius); }

// Only the shape's geometry is stored, so the node keeps no reference to the Shape object passed
// in.
View View::clipShape(const Shape& shape) const {
    return wrap<detail::ClipNode>(*this, [&](auto& n) { n.shape = shape.geometry(); });
}

// A plain rectangle, so the content is clipped to its own frame.
View View::clipped() const { return clipShape(Rectangle()); }

// A rounded rectangle of the given radius, for example cornerRadius(6) clips with 6-point corners.
View View::cornerRadius(CGFloat radius) const { return clipShape(RoundedRectangle(radius)); }

View View::blur(CGFloat radius) const {
    // Blur radius on its own EffectNode, the other effect fields left at their defaults.
    return wrap<detail::EffectNode>(*this, [&](auto& n) { n.blur = radius; });
}

View View::colorInvert() const {
    // Only invert is set, so this node draws no shadow or blur.
    return wrap<detail::EffectNode>(*this, [&](auto& n) { n.invert = true; });
}

View View::scaleEffect(CGFloat x, CGFloat y, UnitPoint anchor) const {
    // anchor is the fixed point of the scale in the view's unit square; the default center keeps
    // the middle in place.
    return wrap<detail::ScaleNode>(*this, [&](auto& n) {
        n.x = x;
        n.y = y;
        n.anchor = anchor;
    });
}

// Environment -----------------------------------------------------------------------------

View View::foregroundColor(const std::optional<Color>& color) const {
    // Environment lambdas capture by value because they run later, whenever the environment flows
    // to the content, long after this call has returned.
    return withEnvironment(*this, [color](EnvironmentValues& e) { e.foregroundColor = color; });
}

// Only a solid colour is taken, and it becomes the same environment foreground colour.
View View::foregroundStyle(const Color& color) const { return foregroundColor(color); }

View View::font(const std::optional<Font>& font) const {
    // A nullopt font clears the inherited font for the content instead of leaving it alone.
    return withEnvironment(*this, [font](EnvironmentValues& e) { e.font = font; });
}

View View::tint(const std::optional<Color>& color) const {
    // The tint is written into the environment exactly as given, nullopt included.
    return withEnvironment(*this, [color](EnvironmentValues& e) { e.tint = color; });
}

View View::lineLimit(std::optional<int> lines) const {
    // A nullopt limit removes an inherited limit, so the text below wraps freely again.
    return withEnvironment(*this, [lines](EnvironmentValues& e) { e.lineLimit = lines; });
}

View View::multilineTextAlignment(TextAlignment alignment) const {
    // The alignment is stored for the texts below; only environment values change here.
    return withEnvironment(*this, [alignment](EnvironmentValues& e) { e.multilineTextAlignment = alignment; });
}

View View::disabled(bool disabled) const {
    // The new flag is ANDed with the inherited one, so disabled(false) cannot re-enable a subtree:
    // with an outer disabled(true), the inner change computes false && !false, which is false.
    return withEnvironment(*this, [disabled](EnvironmentValues& e) { e.isEnabled = e.isEnabled && !disabled; });
}

View View::controlSize(ControlSize size) const {
    // The size replaces the inherited value for all content below.
    return withEnvironment(*this, [size](EnvironmentValues& e) { e.controlSize = size; });
}

View View::buttonStyle(ButtonStyle style) const {
    // The style reaches every button below through the environment, not through a node of its own.
    return withEnvironment(*this, [style](EnvironmentValues& e) { e.buttonStyle = style; });
}

View View::progressViewStyle(ProgressViewStyle style) const {
    // The style is written into the environment for the progress views below.
    return withEnvironment(*this, [style](EnvironmentValues& e) { e.progressViewStyle = style; });
}

View View::environment(std::function<void(EnvironmentValues&)> change) const {
    // The caller's function is stored as it is and applied after the inherited values, so it can
    // override any of them.
    return withEnvironment(*this, std::move(change));
}

View View::preferredColorScheme(std::optional<ColorScheme> scheme) const {
    // This travels up as a preference rather than down the environment; ViewGraph::layout collects
    // it and tells the host.
    return preference<detail::PreferredColorSchemeKey>(scheme);
}

// Interaction -----------------------------------------------------------------------------

View View::onTapGesture(int count, std::function<void()> action) const {
    // count and action are only stored here; matching the click count is left to TapNode.
    return wrap<detail::TapNode>(*this, [&](auto& n) {
        n.count = count;
        n.action = std::move(action);
    });
}

View View::onHover(std::function<void(bool)> action) const {
    // The action receives true on entry and false on exit, as ViewGraph::mouseMoved reports them.
    return wrap<detail::HoverNode>(*this, [&](auto& n) { n.action = std::move(action); });
}

View onHoverInKeyWindow(const View& view, std::function<void(bool)> action) {
    // The same HoverNode kind as onHover, with keyWindowOnly set.
    return wrap<detail::HoverNode>(view, [&](auto& n) {
        n.action = std::move(action);
        n.keyWindowOnly = true;
    });
}

View View::help(std::string text) const {
    // The text is later found by ViewGraph::helpText, which climbs from the element under the
    // pointer.
    return wrap<detail::HelpNode>(*this, [&](auto& n) { n.text = std::move(text); });
}

View View::keyboardShortcut(KeyboardShortcut shortcut) const {
    // ViewGraph::keyDown matches this shortcut and then presses only a button found through
    // modifier nodes below it.
    return wrap<detail::ShortcutNode>(*this, [&](auto& n) { n.shortcut = shortcut; });
}

View View::allowsHitTesting(bool enabled) const {
    // With enabled false, the node can pass the pointer for its whole subtree, as checked in
    // ViewGraph's passesPointer.
    return wrap<detail::HitTestingNode>(*this, [&](auto& n) { n.enabled = enabled; });
}

View View::focused(Binding<bool> isFocused) const {
    // The binding is held in a shared pointer so ViewGraph::platformFocusChanged can collect it
    // during a walk and set it afterwards.
    return wrap<detail::FocusedNode>(*this, [&](auto& n) { n.isFocused = std::make_shared<Binding<bool>>(std::move(isFocused)); });
}

// Life cycle ------------------------------------------------------------------------------

View View::onAppear(std::function<void()> action) const {
    // onAppear and onDisappear each make their own AppearNode, so using both on one view nests two
    // nodes, each with one action left empty.
    return wrap<detail::AppearNode>(*this, [&](auto& n) { n.onAppear = std::move(action); });
}

View View::onDisappear(std::function<void()> action) const {
    // Only onDisappear is set here; the node's onAppear stays empty.
    return wrap<detail::AppearNode>(*this, [&](auto& n) { n.onDisappear = std::move(action); });
}

View View::animation(std::optional<Animation> animation) const {
    // A nullopt animation is stored as well, and AnimationNode::effectiveAnimation decides what it
    // means.
    return wrap<detail::AnimationNode>(*this, [&](auto& n) { n.animation = animation; });
}

View View::transition(const AnyTransition& transition) const {
    return wrap<detail::TransitionNode>(*this, [&](auto& n) { n.transition = transition; });
}

View View::id(ViewID id) const {
    // The id is moved into its own node around the content.
    return wrap<detail::IdNode>(*this, [&](auto& n) { n.id = std::move(id); });
}

View View::accessibilityIdentifier(std::string identifier) const {
    // ViewGraph::frames finds elements by this identifier.
    return wrap<detail::AccessibilityNode>(*this, [&](auto& n) { n.identifier = std::move(identifier); });
}

// Presentation ----------------------------------------------------------------------------

View View::alert(const Text& title, Binding<bool> isPresented, std::vector<View> actions,
                 std::optional<std::string> message) const {
    // The title is reduced to its string at this point, so font or colour set on the Text does not
    // reach the alert.
    return wrap<detail::AlertNode>(*this, [&](auto& n) {
        n.title = title.string();
        n.message = std::move(message);
        n.isPresented = std::make_shared<Binding<bool>>(std::move(isPresented));
        for (const auto& action : actions) {
            // A Button's label text and action; other views have no place in an alert.
            auto* button = dynamic_cast<const detail::ButtonNode*>(action.node().get());
            if (!button) continue;
            // A button whose label is not a plain Text node gets "OK" as its title.
            auto* label = dynamic_cast<const detail::TextNode*>(button->label.node().get());
            // For example, actions {Button("Delete"), Spacer()} give exactly one alert button,
            // "Delete", with that button's action.
            n.buttons.emplace_back(label ? label->text : std::string("OK"), button->action);
        }
        // With no Button among the actions, one "OK" with no action is added, so the alert never
        // has zero buttons.
        if (n.buttons.empty()) n.buttons.emplace_back("OK", nullptr);
    });
}

View View::popover(Binding<bool> isPresented, View content, Edge::Value arrowEdge) const {
    // The content is stored unevaluated in the node and is shown only while the binding reads
    // true.
    return wrap<detail::PopoverNode>(*this, [&](auto& n) {
        n.isPresented = std::make_shared<Binding<bool>>(std::move(isPresented));
        n.popoverContent = std::move(content);
        n.arrowEdge = arrowEdge;
    });
}

}  // namespace sys
