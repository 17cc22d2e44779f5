#pragma once

// Internal to System/UI: the line spacing and the shrinking of text, shared by layout and
// drawing so that what is drawn is what was laid out.

#include <optional>
#include <string>

#include "System/UI/Font.h"
#include "System/UI/ProposedViewSize.h"
#include "System/UI/detail/ModifierKeys.h"

namespace sys {
class TextMeasurer;
}

namespace sys::detail {

struct FittedText {
    Font::Resolved font;
    CGSize size;
};

// The text's size for a proposal: its ideal single line when that fits the width, else
// wrapped to the width; lines are `lineSpacing` apart. With `minimumScale` below 1 a text
// that does not fit the proposal (cut by its line limit, wider or taller than offered) takes
// the largest font, down to `minimumScale` times its own, with which it does fit.
FittedText fitText(const std::string& text, const Font::Resolved& font, ProposedViewSize proposal,
                   std::optional<int> lineLimit, CGFloat lineSpacing, CGFloat minimumScale, TextMeasurer& measurer);

}  // namespace sys::detail
