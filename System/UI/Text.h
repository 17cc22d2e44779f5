#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "System/UI/Color.h"
#include "System/UI/Font.h"
#include "System/UI/View.h"

namespace sys {

class Bundle;

namespace detail {
class TextNode;
}

// A key looked up in a strings table when the text is shown (Text("...") with a literal on
// the platform).
// With arguments it is a pattern (Text("🎠 \(title)") on the platform: the key "🎠 %@"):
// the table translates the pattern, then each "%@" (or "%1$@" by position) takes its
// argument as it stands.
struct LocalizedStringKey {
    explicit LocalizedStringKey(std::string key) : key(std::move(key)) {}
    LocalizedStringKey(std::string pattern, std::vector<std::string> arguments)
        : key(std::move(pattern)), arguments(std::move(arguments)) {}
    std::string key;
    std::vector<std::string> arguments;

    // The pattern `translated` (the key's text in a table) with the arguments put in.
    std::string formatted(const std::string& translated) const;
};

// Text: one or more lines in a font and colour. It takes its ideal single-line width when
// that fits the proposal, and wraps at word boundaries to the proposed width otherwise; a
// line limit cuts the last line with "…". Its own font and colour win over the environment's.
class Text : public View {
public:
    // The text as given (no lookup).
    explicit Text(std::string verbatim);
    // The text of `key` in the bundle's (the main bundle's) "Localizable" strings table;
    // the key itself when the table has none.
    explicit Text(const LocalizedStringKey& key, const Bundle* bundle = nullptr);

    Text font(std::optional<Font> font) const;
    Text fontWeight(std::optional<FontWeight> weight) const;
    Text bold() const { return fontWeight(FontWeight::bold); }
    Text italic() const;
    Text foregroundColor(std::optional<Color> color) const;

    const std::string& string() const;

private:
    explicit Text(std::shared_ptr<detail::TextNode> node);
    std::shared_ptr<detail::TextNode> copy() const;
};

}  // namespace sys
