#pragma once

// Internal to System/UI: the View class without its template parts; include View.h.

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "System/Graphics/Geometry.h"
#include "System/UI/Alignment.h"
#include "System/UI/UnitPoint.h"
#include "System/UI/Animation.h"
#include "System/UI/AnyTransition.h"
#include "System/UI/Binding.h"
#include "System/UI/EdgeInsets.h"
#include "System/UI/Font.h"
#include "System/UI/KeyboardShortcut.h"
#include "System/UI/ProposedViewSize.h"
#include "System/UI/Styles.h"
#include "System/UI/ViewID.h"

namespace sys {

class Color;
class Shape;
struct ListStyle;
class Text;
struct EnvironmentValues;
enum class TextSelectability;

namespace detail {
class ViewNode;
}

class View;

// A view written as a struct: `View body() const`, with its state as members (State,
// StateObject, ObservedObject, Environment, FocusState).
template <class S>
concept ViewStruct = requires(const S& s) {
    { s.body() } -> std::convertible_to<View>;
};

// A view modifier written as a struct: `View body(View content) const`, with state members
// as a view struct has.
template <class M>
concept ViewModifierStruct = requires(const M& m, const View& content) {
    { m.body(content) } -> std::convertible_to<View>;
};

// A view backed by a desktop view: `std::shared_ptr<V> makeNSView() const` makes it once,
// `void updateNSView(V&) const` brings it up to date at each evaluation.
template <class R>
concept ViewRepresentable = requires(const R& r) {
    { r.makeNSView() };
};

// The bounds of a flexible frame, set by name: FrameBounds().maxWidth(View::infinity); an
// unset bound does not constrain.
class FrameBounds {
public:
    FrameBounds minWidth(CGFloat value) const { return with(&FrameBounds::minWidth_, value); }
    FrameBounds idealWidth(CGFloat value) const { return with(&FrameBounds::idealWidth_, value); }
    FrameBounds maxWidth(CGFloat value) const { return with(&FrameBounds::maxWidth_, value); }
    FrameBounds minHeight(CGFloat value) const { return with(&FrameBounds::minHeight_, value); }
    FrameBounds idealHeight(CGFloat value) const { return with(&FrameBounds::idealHeight_, value); }
    FrameBounds maxHeight(CGFloat value) const { return with(&FrameBounds::maxHeight_, value); }
    FrameBounds alignment(Alignment value) const {
        FrameBounds bounds = *this;
        bounds.alignment_ = value;
        return bounds;
    }

    std::optional<CGFloat> minWidth() const { return minWidth_; }
    std::optional<CGFloat> idealWidth() const { return idealWidth_; }
    std::optional<CGFloat> maxWidth() const { return maxWidth_; }
    std::optional<CGFloat> minHeight() const { return minHeight_; }
    std::optional<CGFloat> idealHeight() const { return idealHeight_; }
    std::optional<CGFloat> maxHeight() const { return maxHeight_; }
    Alignment alignment() const { return alignment_; }

private:
    FrameBounds with(std::optional<CGFloat> FrameBounds::*field, CGFloat value) const {
        FrameBounds bounds = *this;
        bounds.*field = value;
        return bounds;
    }
    std::optional<CGFloat> minWidth_, idealWidth_, maxWidth_, minHeight_, idealHeight_, maxHeight_;
    Alignment alignment_ = Alignment::center();
};

// A declarative view: a value describing a piece of interface. Views are built by functions
// (Text, VStack, Button, ...) and changed by modifiers, member functions that return a new
// view wrapping this one; nothing is drawn or laid out until a host (NSHostingView, a
// ViewGraph) takes the view. Cheap to copy: the description is shared.
class View {
public:
    static constexpr CGFloat infinity = ProposedViewSize::infinity;
    // The default padding on each edge and the default spacing of stacks.
    static constexpr CGFloat defaultPadding = 16;
    static constexpr CGFloat defaultSpacing = 8;

    // EmptyView: nothing, taking no place in a stack.
    View();
    template <ViewStruct S>
    View(S value);
    template <class R>
        requires(ViewRepresentable<R> && !ViewStruct<R>)
    View(R value);
    explicit View(std::shared_ptr<const detail::ViewNode> node) : node_(std::move(node)) {}

    // Layout.
    View frame(std::optional<CGFloat> width, std::optional<CGFloat> height,
               Alignment alignment = Alignment::center()) const;
    View frame(const FrameBounds& bounds) const;
    View padding(CGFloat length = defaultPadding) const;
    View padding(Edge::Set edges, std::optional<CGFloat> length = std::nullopt) const;
    View padding(const EdgeInsets& insets) const;
    View fixedSize(bool horizontal = true, bool vertical = true) const;
    View layoutPriority(double priority) const;
    // The size of `ratio` (width / height; the view's ideal ratio when none) that fits or
    // fills the proposal is proposed to the view.
    View aspectRatio(std::optional<CGFloat> ratio, ContentMode contentMode) const;
    View aspectRatio(ContentMode contentMode) const { return aspectRatio(std::nullopt, contentMode); }
    View background(const View& background, Alignment alignment = Alignment::center()) const;
    View overlay(const View& overlay, Alignment alignment = Alignment::center()) const;
    View zIndex(double value) const;
    View ignoresSafeArea() const;
    View edgesIgnoringSafeArea(Edge::Set edges = Edge::Set::all()) const;

    // Drawing; none of these changes layout.
    View offset(CGFloat x, CGFloat y) const;
    View offset(CGSize size) const { return offset(size.width, size.height); }
    View opacity(double value) const;
    View shadow(const Color& color, CGFloat radius, CGFloat x = 0, CGFloat y = 0) const;
    View shadow(CGFloat radius) const;
    View clipShape(const Shape& shape) const;
    View clipped() const;
    View cornerRadius(CGFloat radius) const;
    View blur(CGFloat radius) const;
    View colorInvert() const;
    View scaleEffect(CGFloat x, CGFloat y, UnitPoint anchor = UnitPoint::center()) const;
    View scaleEffect(CGFloat scale, UnitPoint anchor = UnitPoint::center()) const { return scaleEffect(scale, scale, anchor); }

    // The environment of the view and what it holds.
    View foregroundColor(const std::optional<Color>& color) const;
    View foregroundStyle(const Color& color) const;
    View font(const std::optional<Font>& font) const;
    View tint(const std::optional<Color>& color) const;
    View lineLimit(std::optional<int> lines) const;
    View multilineTextAlignment(TextAlignment alignment) const;
    // Extra room between the lines of the texts below.
    View lineSpacing(CGFloat spacing) const;
    // Texts below that do not fit their proposal shrink their font, down to `factor` times
    // its size, until they do.
    View minimumScaleFactor(CGFloat factor) const;
    // Texts below may be selected and copied by the person (or no longer, when disabled).
    View textSelection(TextSelectability selectability) const;
    // Scroll views below keep their place: the wheel, keys and indicator do not move them.
    View scrollDisabled(bool disabled) const;
    // Disabling only removes: a view disabled above stays disabled whatever is said here.
    View disabled(bool disabled) const;
    View controlSize(ControlSize size) const;
    View buttonStyle(ButtonStyle style) const;
    View progressViewStyle(ProgressViewStyle style) const;
    // The style of the lists below (List.h); the closest one set wins.
    View listStyle(const ListStyle& style) const;
    View environment(std::function<void(EnvironmentValues&)> change) const;
    template <class Key>
    View environment(typename Key::Value value) const;
    // The colour scheme the hosting window takes while this view is shown.
    View preferredColorScheme(std::optional<ColorScheme> scheme) const;

    // Interaction.
    View onTapGesture(std::function<void()> action) const { return onTapGesture(1, std::move(action)); }
    View onTapGesture(int count, std::function<void()> action) const;
    View onHover(std::function<void(bool)> action) const;
    // A tooltip.
    View help(std::string text) const;
    View keyboardShortcut(KeyboardShortcut shortcut) const;
    View allowsHitTesting(bool enabled) const;
    // Presses and the pointer land on the view by `shape` drawn in its frame: anywhere in it,
    // transparent parts too, and nowhere outside it (a circle's corners pass the pointer on).
    View contentShape(const Shape& shape) const;
    View focused(Binding<bool> isFocused) const;
    template <class V>
    View focused(Binding<std::optional<V>> focus, V value) const;

    // Life cycle.
    View onAppear(std::function<void()> action) const;
    View onDisappear(std::function<void()> action) const;
    template <class V, class F>
        requires(std::equality_comparable<V> && std::invocable<F&, const V&>)
    View onChange(const V& value, F action) const;
    // Every change that reaches this view is shown with `animation` (none: not animated),
    // unless the change's transaction disables animations.
    View animation(std::optional<Animation> animation) const;
    // Changes are animated when `value` changed.
    template <class V>
        requires std::equality_comparable<V>
    View animation(std::optional<Animation> animation, const V& value) const;
    View transition(const AnyTransition& transition) const;
    // `value` moves to each new setting over the animation in effect, as offsets do; `step`
    // gets every value shown on the way (the new setting at once when nothing animates).
    View onAnimatedValue(std::vector<CGFloat> value, std::function<void(const std::vector<CGFloat>&)> step) const;
    View id(ViewID id) const;
    // A name tests and accessibility find the view by.
    View accessibilityIdentifier(std::string identifier) const;

    // Presentation: an alert through the desktop's alert (actions are Buttons; none gives one
    // "OK"), and a popover anchored to this view.
    View alert(const Text& title, Binding<bool> isPresented, std::vector<View> actions = {},
               std::optional<std::string> message = std::nullopt) const;
    View popover(Binding<bool> isPresented, View content, Edge::Value arrowEdge = Edge::top) const;

    // Preferences: values views send up to an ancestor that reads them.
    template <class Key>
    View preference(typename Key::Value value) const;
    template <class Key, class F>
    View onPreferenceChange(F action) const;

    template <ViewModifierStruct M>
    View modifier(M modifier) const;

    const std::shared_ptr<const detail::ViewNode>& node() const { return node_; }

private:
    std::shared_ptr<const detail::ViewNode> node_;
};

}  // namespace sys

