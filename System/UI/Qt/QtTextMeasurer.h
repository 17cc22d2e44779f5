#pragma once

#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

#include "System/UI/TextMeasurer.h"

namespace sys {

// Measures text with Qt's text layout, as the painter draws it: shaping, fallback fonts
// (emoji, CJK), right-to-left runs, word wrapping, line limits with "…". Results are kept for
// the texts measured most recently, since a layout measures one text several times.
class QtTextMeasurer : public TextMeasurer {
public:
    Result measure(const std::string& text, const Font::Resolved& font, std::optional<CGFloat> width,
                   std::optional<int> lineLimit) override;
    CGFloat lineHeight(const Font::Resolved& font) override;

private:
    static constexpr std::size_t capacity = 4096;
    std::mutex mutex_;
    std::list<std::string> order_;
    std::unordered_map<std::string, std::pair<Result, std::list<std::string>::iterator>> cache_;
};

}  // namespace sys
