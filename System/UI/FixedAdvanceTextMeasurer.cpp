/*
 * Measures text by counting characters. It splits paragraphs at newlines and words at spaces,
 * packs words greedily into lines of at most the width in characters, and scales the widest line
 * by the advance and the line count by the line height.
 */
#include "System/UI/FixedAdvanceTextMeasurer.h"

#include <algorithm>
#include <vector>

namespace sys {

namespace {

// Characters (code points) of UTF-8 text.
std::size_t characters(std::string_view text) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx).
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        auto end = text.find(separator, start);
        // Empty parts are kept, so empty text measures as one line of zero width.
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

}  // namespace

TextMeasurer::Result FixedAdvanceTextMeasurer::measure(const std::string& text, const Font::Resolved& font,
                                                       std::optional<CGFloat> width, std::optional<int> lineLimit) {
    const CGFloat advance = font.size * advance_;
    // Line widths in characters.
    std::vector<std::size_t> lines;
    // The epsilon keeps an exact multiple from rounding down: width 30 at advance 6 fits 5
    // characters. At least 1 always fits.
    const std::size_t perLine =
        width ? std::max<std::size_t>(1, static_cast<std::size_t>(*width / advance + 1e-9)) : SIZE_MAX;
    for (auto paragraph : split(text, '\n')) {
        std::size_t current = 0;
        bool any = false;
        for (auto word : split(paragraph, ' ')) {
            std::size_t length = characters(word);
            // The 1 is the space before the word. At 5 per line, "ab cd efghijkl" gives lines of
            // 5, 5 and 3, with efghijkl broken after five characters.
            if (any && current + 1 + length <= perLine) {
                current += 1 + length;
                continue;
            }
            if (any) lines.push_back(current);
            while (length > perLine) {
                lines.push_back(perLine);
                length -= perLine;
            }
            current = length;
            any = true;
        }
        lines.push_back(current);
    }
    Result result;
    if (lineLimit && *lineLimit > 0 && lines.size() > static_cast<std::size_t>(*lineLimit)) {
        lines.resize(static_cast<std::size_t>(*lineLimit));
        // The last line ends with "…".
        lines.back() = std::min(lines.back() + 1, perLine);
        result.truncated = true;
    }
    std::size_t widest = lines.empty() ? 0 : *std::max_element(lines.begin(), lines.end());
    result.lines = static_cast<int>(lines.size());
    result.size = CGSize{static_cast<CGFloat>(widest) * advance, result.lines * lineHeight(font)};
    return result;
}

}  // namespace sys
