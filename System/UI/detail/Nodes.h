#pragma once

// Internal to System/UI: the kinds of view. Leaves draw; containers lay out children;
// modifiers wrap one view (their content) and change its layout, drawing, environment or
// behaviour. The builders and modifiers of View make them; nothing else does.

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "System/UI/Binding.h"
#include "System/UI/Color.h"
#include "System/UI/DisplayList.h"
#include "System/UI/EnvironmentValues.h"
#include "System/UI/ShapeGeometry.h"
#include "System/UI/StrokeStyle.h"
#include "System/UI/AlignmentGuide.h"
#include "System/UI/View.h"
#include "System/UI/detail/BaseNodes.h"
#include "System/UI/detail/Element.h"
#include "System/UI/detail/ViewNode.h"

namespace sys {
class NSImage;
class NSView;
struct GeometryProxy;
}  // namespace sys

namespace sys::detail {

// Leaves --------------------------------------------------------------------------------

class EmptyNode : public ViewNode {
public:
    const void* typeKey() const override { return typeKeyOf<EmptyNode>(); }
    bool isEmpty() const override { return true; }
    CGSize sizeThatFits(Element&, ProposedViewSize, LayoutContext&) const override { return {}; }
    void draw(Element&, DrawContext&) const override {}
};

class TextNode : public ViewNode {
public:
    std::string text;
    std::optional<Font> font;
    std::optional<FontWeight> weight;
    bool italic = false;
    std::optional<Color> color;

    const void* typeKey() const override { return typeKeyOf<TextNode>(); }
    bool isHitSurface() const override { return true; }
    // A selectable text shown by a desktop keeps a desktop leaf for selecting (textSelection()).
    void update(Element& element) const override;
    void afterLayout(Element& element) const override;
    CGSize sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    void draw(Element& element, DrawContext& context) const override;
    Font::Resolved resolvedFont(const EnvironmentValues& environment) const;
    // The text as drawn in `frame` (root coordinates).
    display::Text drawnText(const Element& element, const CGRect& frame) const;
};

class ImageNode : public ViewNode {
public:
    std::shared_ptr<const NSImage> image;
    // A symbol drawn as a glyph of the current font (Image(systemName:)).
    std::string symbol;
    // A symbol drawn as its own outline (SystemSymbol), sized by the current font.
    std::string symbolName;
    bool resizable = false;

    const void* typeKey() const override { return typeKeyOf<ImageNode>(); }
    bool isHitSurface() const override { return image || !symbol.empty(); }
    CGSize naturalSize(const Element& element, LayoutContext& context) const;
    CGSize sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    void draw(Element& element, DrawContext& context) const override;
};

class ShapeNode : public ViewNode {
public:
    ShapeGeometry shape;
    // Nothing: the foreground colour.
    std::optional<Color> color;
    std::optional<StrokeStyle> stroke;
    // strokeBorder: the line drawn inside the shape's edge.
    bool inset = false;

    const void* typeKey() const override { return typeKeyOf<ShapeNode>(); }
    bool isHitSurface() const override { return true; }
    CGSize sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    void draw(Element& element, DrawContext& context) const override;
};

class SpacerNode : public ViewNode {
public:
    std::optional<CGFloat> minLength;

    const void* typeKey() const override { return typeKeyOf<SpacerNode>(); }
    CGSize sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    void draw(Element&, DrawContext&) const override {}
};

class DividerNode : public ViewNode {
public:
    const void* typeKey() const override { return typeKeyOf<DividerNode>(); }
    CGSize sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    void draw(Element& element, DrawContext& context) const override;
};

class ProgressNode : public ViewNode {
public:
    std::optional<double> fraction;  // none: indeterminate

    const void* typeKey() const override { return typeKeyOf<ProgressNode>(); }
    bool isHitSurface() const override { return true; }
    CGSize sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    void draw(Element& element, DrawContext& context) const override;
    bool isCircular(const EnvironmentValues& environment) const;
};

// A one-line text field: a desktop text field placed by the layout, its text bound both ways.
class TextFieldNode : public RepresentableNodeBase {
public:
    std::string placeholder;
    std::shared_ptr<Binding<std::string>> text;

    const void* typeKey() const override { return typeKeyOf<TextFieldNode>(); }
    void update(Element& element) const override;
    CGSize sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
};

// Containers ----------------------------------------------------------------------------

class StackNode : public ViewNode {
public:
    Axis axis = Axis::vertical;
    HorizontalAlignment horizontal = HorizontalAlignment::center;  // of a vertical stack
    VerticalAlignment vertical = VerticalAlignment::center;        // of a horizontal stack
    const HorizontalAlignmentID* customHorizontal = nullptr;       // a vertical stack's own guide
    const VerticalAlignmentID* customVertical = nullptr;           // a horizontal stack's own guide
    std::optional<CGFloat> spacing;
    std::vector<View> views;

    const void* typeKey() const override;
    void update(Element& element) const override;
    CGSize sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    void placeChildren(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;

private:
    std::vector<CGSize> distribute(const std::vector<Element*>& children, ProposedViewSize proposal,
                                   LayoutContext& context) const;
    std::optional<std::vector<CGFloat>> guideValues(const std::vector<Element*>& children,
                                                    const std::vector<CGSize>& sizes, ProposedViewSize proposal,
                                                    LayoutContext& context) const;
};

class ZStackNode : public ViewNode {
public:
    Alignment alignment;
    std::vector<View> views;

    const void* typeKey() const override { return typeKeyOf<ZStackNode>(); }
    void update(Element& element) const override;
    CGSize sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    void placeChildren(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    void draw(Element& element, DrawContext& context) const override;
};

class GroupNode : public ZStackNode {
public:
    const void* typeKey() const override { return typeKeyOf<GroupNode>(); }
    bool isTransparent() const override { return true; }
};

class ForEachNode : public ZStackNode {
public:
    std::vector<std::pair<ViewID, View>> items;

    const void* typeKey() const override { return typeKeyOf<ForEachNode>(); }
    bool isTransparent() const override { return true; }
    void update(Element& element) const override;
};

// Where a scroll view is scrolled to, and the sizes that bound it.
struct ScrollState : ElementState {
    CGPoint offset;
    CGSize content;
    CGSize viewport;

    CGPoint maxOffset() const {
        return {std::max<CGFloat>(0, content.width - viewport.width), std::max<CGFloat>(0, content.height - viewport.height)};
    }
};

class ScrollViewNode : public ViewNode {
public:
    bool vertical = true;
    bool horizontal = false;
    bool showsIndicators = true;
    View content;

    const void* typeKey() const override { return typeKeyOf<ScrollViewNode>(); }
    void update(Element& element) const override;
    CGSize sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    void placeChildren(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    void draw(Element& element, DrawContext& context) const override;
    bool scrollBy(Element& element, CGFloat dx, CGFloat dy) const override;
    bool isHitSurface() const override { return true; }
    ProposedViewSize contentProposal(ProposedViewSize proposal) const;
    // The indicator's thumb in root coordinates; none when the content fits.
    std::optional<CGRect> thumbRect(const Element& element) const;
    // Scrolls so that the thumb's top edge is at `thumbTop` (root coordinates).
    void dragThumb(Element& element, CGFloat thumbTop) const;
};

class GeometryReaderNode : public ViewNode {
public:
    std::function<View(const GeometryProxy&)> content;

    const void* typeKey() const override { return typeKeyOf<GeometryReaderNode>(); }
    void update(Element& element) const override;
    CGSize sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    void placeChildren(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
};

class ButtonNode : public ViewNode {
public:
    View label;
    std::function<void()> action;

    const void* typeKey() const override { return typeKeyOf<ButtonNode>(); }
    void update(Element& element) const override;
    CGSize sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    void placeChildren(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    void draw(Element& element, DrawContext& context) const override;
    bool acceptsPress(const Element& element) const override;
    void performPress(Element& element, int clickCount) const override;
    bool isHitSurface() const override { return true; }
    // Whether the button draws the desktop's push-button bezel, and whether it is the
    // window's default button (Return presses it).
    static bool isBordered(const Element& element);
    static bool isDefault(const Element& element);
    static EdgeInsets bezelInsets(const Element& element);
};

// Modifiers -----------------------------------------------------------------------------

class EnvironmentNode : public ModifierNode {
public:
    std::function<void(EnvironmentValues&)> change;

    const void* typeKey() const override { return typeKeyOf<EnvironmentNode>(); }
    EnvironmentPtr childEnvironment(Element& element) const override;
};

class FrameNode : public ModifierNode {
public:
    std::optional<CGFloat> width, height;
    Alignment alignment;

    const void* typeKey() const override { return typeKeyOf<FrameNode>(); }
    bool passesStackAxis() const override { return false; }
    CGSize sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    void placeChildren(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    ProposedViewSize childProposal(ProposedViewSize proposal) const;
};

class FlexFrameNode : public ModifierNode {
public:
    FrameBounds bounds;

    const void* typeKey() const override { return typeKeyOf<FlexFrameNode>(); }
    bool passesStackAxis() const override { return false; }
    CGSize sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    void placeChildren(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    ProposedViewSize childProposal(ProposedViewSize proposal) const;
};

class PaddingNode : public ModifierNode {
public:
    EdgeInsets insets;

    const void* typeKey() const override { return typeKeyOf<PaddingNode>(); }
    bool passesStackAxis() const override { return false; }
    CGSize sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    void placeChildren(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    ProposedViewSize childProposal(ProposedViewSize proposal) const;
};

class FixedSizeNode : public ModifierNode {
public:
    bool horizontal = true, vertical = true;

    const void* typeKey() const override { return typeKeyOf<FixedSizeNode>(); }
    CGSize sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    void placeChildren(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    ProposedViewSize childProposal(ProposedViewSize proposal) const;
};

// alignmentGuide(_:computeValue:): an explicit value of one guide, read by stacks: a
// horizontal guide by vertical stacks, a vertical one by horizontal stacks.
template <class Guide>
class AlignmentGuideNodeOf : public ModifierNode {
public:
    explicit AlignmentGuideNodeOf(Guide guide) : guide(guide) {}

    Guide guide;
    std::function<CGFloat(const ViewDimensions&)> computeValue;

    const void* typeKey() const override { return typeKeyOf<AlignmentGuideNodeOf<Guide>>(); }
};
using AlignmentGuideNode = AlignmentGuideNodeOf<HorizontalGuide>;
using VerticalAlignmentGuideNode = AlignmentGuideNodeOf<VerticalGuide>;

// The explicit value of `guide` in a laid-out element's own coordinates: its own
// alignmentGuide, else the first one found below it, moved by where that child stands.
std::optional<CGFloat> explicitGuide(const Element& element, const HorizontalGuide& guide);
std::optional<CGFloat> explicitGuide(const Element& element, const VerticalGuide& guide);

class LayoutPriorityNode : public ModifierNode {
public:
    double priority = 0;

    const void* typeKey() const override { return typeKeyOf<LayoutPriorityNode>(); }
    double layoutPriority(const Element&) const override { return priority; }
};

class AspectRatioNode : public ModifierNode {
public:
    std::optional<CGFloat> ratio;
    ContentMode mode = ContentMode::fit;

    const void* typeKey() const override { return typeKeyOf<AspectRatioNode>(); }
    CGSize sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    void placeChildren(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    ProposedViewSize childProposal(Element& element, ProposedViewSize proposal, LayoutContext& context) const;
};

// background() and overlay(): a second view the size of the content.
class DecorationNode : public ModifierNode {
public:
    View decoration;
    Alignment alignment;
    bool isOverlay = false;

    const void* typeKey() const override { return isOverlay ? typeKeyOf<struct Overlay>() : typeKeyOf<struct Background>(); }
    void update(Element& element) const override;
    CGSize sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    void placeChildren(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    void draw(Element& element, DrawContext& context) const override;
};

class ZIndexNode : public ModifierNode {
public:
    double value = 0;

    const void* typeKey() const override { return typeKeyOf<ZIndexNode>(); }
    double zIndex(const Element&) const override { return value; }
};

// offset() and opacity(): values that move to their new setting under an animation.
class OffsetNode : public ModifierNode {
public:
    CGFloat x = 0, y = 0;

    const void* typeKey() const override { return typeKeyOf<OffsetNode>(); }
    void update(Element& element) const override;
    void draw(Element& element, DrawContext& context) const override;
};

class OpacityNode : public ModifierNode {
public:
    double value = 1;

    const void* typeKey() const override { return typeKeyOf<OpacityNode>(); }
    void update(Element& element) const override;
    void draw(Element& element, DrawContext& context) const override;
};

// shadow(), blur() and colorInvert(): the content drawn as a layer with the effect.
class EffectNode : public ModifierNode {
public:
    std::optional<Color> shadowColor;
    CGFloat shadowRadius = 0, shadowX = 0, shadowY = 0;
    CGFloat blur = 0;
    bool invert = false;

    const void* typeKey() const override { return typeKeyOf<EffectNode>(); }
    void draw(Element& element, DrawContext& context) const override;
};

class ClipNode : public ModifierNode {
public:
    ShapeGeometry shape;

    const void* typeKey() const override { return typeKeyOf<ClipNode>(); }
    void draw(Element& element, DrawContext& context) const override;
};

class ScaleNode : public ModifierNode {
public:
    CGFloat x = 1, y = 1;
    UnitPoint anchor;

    const void* typeKey() const override { return typeKeyOf<ScaleNode>(); }
    void draw(Element& element, DrawContext& context) const override;
};

// A gesture has no surface of its own: the pointer lands on what its content draws, within
// the content shape where there is one (a row's spacer is no target until contentShape()).
class TapNode : public ModifierNode {
public:
    int count = 1;
    std::function<void()> action;

    const void* typeKey() const override { return typeKeyOf<TapNode>(); }
    bool acceptsPress(const Element& element) const override;
    void performPress(Element& element, int clickCount) const override;
};

class HoverNode : public ModifierNode {
public:
    std::function<void(bool)> action;
    bool keyWindowOnly = false;

    const void* typeKey() const override { return typeKeyOf<HoverNode>(); }
    bool tracksHover() const override { return true; }
    void hoverChanged(Element& element, bool hovering) const override;
};

class HelpNode : public ModifierNode {
public:
    std::string text;

    const void* typeKey() const override { return typeKeyOf<HelpNode>(); }
    std::optional<std::string> helpText() const override { return text; }
};

class ShortcutNode : public ModifierNode {
public:
    KeyboardShortcut shortcut;

    const void* typeKey() const override { return typeKeyOf<ShortcutNode>(); }
    std::optional<KeyboardShortcut> keyboardShortcut() const override { return shortcut; }
};

class HitTestingNode : public ModifierNode {
public:
    bool enabled = true;

    const void* typeKey() const override { return typeKeyOf<HitTestingNode>(); }
    bool passesPointer() const override { return !enabled; }
};

class FocusedNode : public ModifierNode {
public:
    std::shared_ptr<Binding<bool>> isFocused;

    const void* typeKey() const override { return typeKeyOf<FocusedNode>(); }
    void afterLayout(Element& element) const override;
    // The first text field at or below the element.
    static NSView* focusTarget(Element& element);
};

class AppearNode : public ModifierNode {
public:
    std::function<void()> onAppear;
    std::function<void()> onDisappear;

    const void* typeKey() const override { return typeKeyOf<AppearNode>(); }
    void update(Element& element) const override;
    void afterLayout(Element& element) const override;
};

class TransitionNode : public ModifierNode {
public:
    AnyTransition transition = AnyTransition::opacity();

    const void* typeKey() const override { return typeKeyOf<TransitionNode>(); }
};

class IdNode : public ModifierNode {
public:
    ViewID id;

    const void* typeKey() const override { return typeKeyOf<IdNode>(); }
    ViewID explicitId() const override { return id; }
    // An identified EmptyView (a row of nothing in a list) is still nothing in a stack.
    bool isEmpty() const override { return content.node()->isEmpty(); }
};

class AccessibilityNode : public ModifierNode {
public:
    std::string identifier;

    const void* typeKey() const override { return typeKeyOf<AccessibilityNode>(); }
    const std::string* accessibilityIdentifier() const override { return &identifier; }
};

class AlertNode : public ModifierNode {
public:
    std::string title;
    std::optional<std::string> message;
    std::shared_ptr<Binding<bool>> isPresented;
    std::vector<std::pair<std::string, std::function<void()>>> buttons;

    const void* typeKey() const override { return typeKeyOf<AlertNode>(); }
    void afterLayout(Element& element) const override;
};

class PopoverNode : public ModifierNode {
public:
    std::shared_ptr<Binding<bool>> isPresented;
    View popoverContent;
    Edge::Value arrowEdge = Edge::top;

    const void* typeKey() const override { return typeKeyOf<PopoverNode>(); }
    void afterLayout(Element& element) const override;
};

// What the offset and opacity modifiers show at a moment (moving under an animation).
CGPoint presentedOffset(const Element& element, double now);
double presentedOpacity(const Element& element, double now);
bool valueAnimationRunning(const Element& element, double now);
// The desktop view an element keeps (text fields, representables); null for others.
NSView* platformViewOf(ElementState& state);

// The colour scheme the tree prefers travels up as a preference the graph reads: the first
// one set wins.
struct PreferredColorSchemeKey {
    using Value = std::optional<ColorScheme>;
    static Value defaultValue() { return std::nullopt; }
    static void reduce(Value& value, const std::function<Value()>& next) {
        if (!value) value = next();
    }
};


}  // namespace sys::detail
