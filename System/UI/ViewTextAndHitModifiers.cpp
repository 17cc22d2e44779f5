// The modifiers that set the line spacing, shrinking and selection of texts, switch scrolling
// off and shape a view's hit area.

#include "System/UI/EnvironmentValues.h"
#include "System/UI/Shape.h"
#include "System/UI/TextSelectability.h"
#include "System/UI/View.h"
#include "System/UI/detail/ContentShapeNode.h"
#include "System/UI/detail/ModifierKeys.h"

namespace sys {

// Each of these modifiers only writes one environment key, so the setting reaches the views below
// until a deeper modifier writes the same key again.
View View::lineSpacing(CGFloat spacing) const {
    return environment([spacing](EnvironmentValues& e) { e.set<detail::LineSpacingKey>(spacing); });
}

// Only TextSelectability::enabled stores true; any other value stores false, which also switches
// selection off below a parent that enabled it.
View View::textSelection(TextSelectability selectability) const {
    const bool enabled = selectability == TextSelectability::enabled;
    return environment([enabled](EnvironmentValues& e) { e.set<detail::TextSelectionKey>(enabled); });
}

View View::minimumScaleFactor(CGFloat factor) const {
    return environment([factor](EnvironmentValues& e) { e.set<detail::MinimumScaleFactorKey>(factor); });
}

View View::scrollDisabled(bool disabled) const {
    return environment([disabled](EnvironmentValues& e) { e.set<detail::ScrollDisabledKey>(disabled); });
}

// Copies the shape's geometry into a new node around this view; the Shape object itself is not
// kept.
View View::contentShape(const Shape& shape) const {
    auto node = std::make_shared<detail::ContentShapeNode>();
    node->content = *this;
    node->shape = shape.geometry();
    return View(std::shared_ptr<const detail::ViewNode>(std::move(node)));
}

}  // namespace sys
