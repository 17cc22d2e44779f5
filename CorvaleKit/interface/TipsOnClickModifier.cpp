/*
 * Builds click tooltips: the modifier toggles a popover on tap and carries a hover help tag, and
 * the text form fills that popover with a selectable text panel and an optional Copy button. The
 * text overload of tooltipOnClick hands a builder closure to the general overload, which wraps the
 * view in a modifier with a new, closed flag.
 */
#include "CorvaleKit/interface/TipsOnClickModifier.h"

#include "CorvaleKit/foundation/KText.h"
#include "CorvaleKit/interface/LayoutModifiers.h"
#include "CorvaleKit/platform/TextKit.h"
#include "System/UI/Button.h"
#include "System/UI/Stacks.h"
#include "System/UI/Text.h"
#include "System/UI/TextSelectability.h"

namespace corvale {

namespace {

constexpr sys::CGFloat panelInset = 10;

}  // namespace

sys::View TipsOnClickModifier::body(sys::View content) const {
    // The tap handler captures a copy of the state and flips its value, so a first tap opens the
    // popover bound to isShow and a second closes it.
    auto shown = isShow;
    return content.onTapGesture(1, [shown] { shown.set(!shown.get()); })
        .popover(isShow.binding(), innerView ? innerView(isShow.binding()) : sys::View(), edge.value_or(sys::Edge::top))
        .help(tips);
}

sys::View tooltipOnClick(const sys::View& view, std::optional<sys::Edge::Value> edge, std::string tips,
                         std::function<sys::View(sys::Binding<bool>)> innerView) {
    // Each call starts the flag at false, so every new tooltip begins closed.
    return view.modifier(TipsOnClickModifier{sys::State<bool>(false), std::move(innerView), edge, std::move(tips)});
}

sys::View tooltipTextPanel(const std::string& text, sys::CGFloat maxWidth, sys::CGFloat lineSpacing, bool copyButton) {
    std::vector<sys::View> rows{sys::View(sys::Text(text))
                                    .modifier(KViewSysLineSpFixedWidth{maxWidth, lineSpacing})
                                    .textSelection(sys::TextSelectability::enabled)
                                    .accessibilityIdentifier("tooltipText")};
    // The Copy row stretches to the width and height offered, and Return presses its button, which
    // copies the whole text through TextKit.
    if (copyButton) {
        rows.push_back(sys::HStack(sys::VerticalAlignment::center, std::nullopt,
                                   {sys::Button(KText::sysCopy(), [text] { TextKit::pasteTextInQueue(text); })
                                        .keyboardShortcut(sys::KeyboardShortcut::defaultAction())
                                        .accessibilityIdentifier("tooltipCopy")})
                           .frame(sys::FrameBounds().maxWidth(sys::View::infinity).maxHeight(sys::View::infinity)));
    }
    // Rows stack leading-aligned at the default spacing, with a 10-point inset around the panel.
    return sys::VStack(sys::HorizontalAlignment::leading, std::nullopt, std::move(rows)).padding(panelInset);
}

sys::View tooltipOnClick(const sys::View& view, const std::string& text, sys::CGFloat maxWidth, sys::CGFloat lineSpacing,
                         bool copyButton) {
    // No edge is passed, so the popover sits on the top edge; the builder ignores the flag it
    // gets, so the text panel offers no way to close itself.
    return tooltipOnClick(view, std::nullopt, KText::sysClickToViewDetails(),
                          [text, maxWidth, lineSpacing, copyButton](sys::Binding<bool>) {
                              return tooltipTextPanel(text, maxWidth, lineSpacing, copyButton);
                          });
}

}  // namespace corvale
