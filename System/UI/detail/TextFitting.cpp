/*
 * Sizes a text for a layout proposal and, when a minimum scale allows, shrinks its font until it
 * fits. measureAt asks the TextMeasurer for the unconstrained size and wraps to the proposed width
 * only when the text is wider. It then adds line spacing between the lines. fits compares a
 * measurement with the proposal. fitText tries the full font first, then the floor scale, then
 * halves the range between the floor and 1.
 */
#include "System/UI/detail/TextFitting.h"

#include <algorithm>

#include "System/UI/TextMeasurer.h"

namespace sys::detail {

namespace {

struct Measured {
    CGSize size;
    bool truncated = false;
};

Measured measureAt(const std::string& text, const Font::Resolved& font, std::optional<CGFloat> width,
                   std::optional<int> lineLimit, CGFloat lineSpacing, TextMeasurer& measurer) {
    // Measuring with no width first lets a single line that already fits keep its natural width:
    // an ideal width of 80 against a proposal of 100 gives 80, not 100.
    auto ideal = measurer.measure(text, font, std::nullopt, lineLimit);
    auto result = (!width || ideal.size.width <= *width) ? ideal
                                                          : measurer.measure(text, font, std::max<CGFloat>(0, *width), lineLimit);
    CGSize size = result.size;
    // Spacing goes only between lines: three lines at spacing 4 add 8.
    if (result.lines > 1) size.height += lineSpacing * static_cast<CGFloat>(result.lines - 1);
    return {size, result.truncated};
}

bool fits(const Measured& measured, ProposedViewSize proposal) {
    // The tolerance absorbs floating-point rounding, so a size equal to the proposal still counts
    // as fitting.
    constexpr CGFloat slack = 1e-6;
    if (measured.truncated) return false;
    if (proposal.width && measured.size.width > *proposal.width + slack) return false;
    if (proposal.height && measured.size.height > *proposal.height + slack) return false;
    return true;
}

}  // namespace

FittedText fitText(const std::string& text, const Font::Resolved& font, ProposedViewSize proposal,
                   std::optional<int> lineLimit, CGFloat lineSpacing, CGFloat minimumScale, TextMeasurer& measurer) {
    auto full = measureAt(text, font, proposal.width, lineLimit, lineSpacing, measurer);
    // The clamp keeps the floor in [0, 1]; a floor of 1 means no shrinking, so an overflowing
    // measurement is returned as it is.
    const CGFloat floor = std::clamp<CGFloat>(minimumScale, 0, 1);
    if (floor >= 1 || fits(full, proposal)) return {font, full.size};

    auto scaled = [&](CGFloat scale) {
        Font::Resolved smaller = font;
        smaller.size = font.size * scale;
        return smaller;
    };
    // The largest scale that fits, found by halving: sizes grow with the font, so the fitting
    // scales form one range from the floor up.
    CGFloat low = floor, high = 1;
    auto atFloor = measureAt(text, scaled(floor), proposal.width, lineLimit, lineSpacing, measurer);
    // When even the floor does not fit, the floor font is used anyway, with its overflowing size.
    if (!fits(atFloor, proposal)) return {scaled(floor), atFloor.size};
    Measured best = atFloor;
    // The loop runs at most 24 steps and stops once the gap is below a relative tolerance: with a
    // floor of 0.5 that is 5e-5.
    for (int step = 0; step < 24 && high - low > 1e-4 * std::max<CGFloat>(floor, 1e-3); ++step) {
        CGFloat middle = (low + high) / 2;
        auto measured = measureAt(text, scaled(middle), proposal.width, lineLimit, lineSpacing, measurer);
        if (fits(measured, proposal)) {
            low = middle;
            best = measured;
        } else {
            high = middle;
        }
    }
    // low is always a scale that fit, and best holds its measurement.
    return {scaled(low), best.size};
}

}  // namespace sys::detail
