/*
 * Builds Text views as immutable text nodes. Each constructor resolves its string once into a
 * fresh node: either the text as given, or a key looked up in a bundle's table and filled with its
 * arguments. Each styling method copies the current node, changes one field and wraps the copy in
 * a new Text, so the receiver is never altered.
 */
#include "System/UI/Text.h"

#include "System/Foundation/Bundle.h"
#include "System/Foundation/StringFormat.h"
#include "System/UI/detail/Nodes.h"

namespace sys {

namespace {

std::shared_ptr<detail::TextNode> textNode(std::string text) {
    auto node = std::make_shared<detail::TextNode>();
    node->text = std::move(text);
    return node;
}

}  // namespace

Text::Text(std::string verbatim) : Text(textNode(std::move(verbatim))) {}

// With no bundle the main bundle's table is used; the lookup and the formatting both happen here,
// while the Text is being built.
Text::Text(const LocalizedStringKey& key, const Bundle* bundle)
    : Text(textNode(key.formatted((bundle ? *bundle : Bundle::main()).localizedString(key.key)))) {}

std::string LocalizedStringKey::formatted(const std::string& translated) const {
    // With no arguments the translation is returned untouched, so a "%" in the text of a plain key
    // is never passed to stringWithFormat.
    if (arguments.empty()) return translated;
    return stringWithFormat(translated, arguments);
}

Text::Text(std::shared_ptr<detail::TextNode> node) : View(std::shared_ptr<const detail::ViewNode>(node)) {}

std::shared_ptr<detail::TextNode> Text::copy() const {
    // The cast to TextNode holds because every Text constructor shown delegates to the private
    // node constructor.
    return std::make_shared<detail::TextNode>(static_cast<const detail::TextNode&>(*node()));
}

Text Text::font(std::optional<Font> font) const {
    auto node = copy();
    node->font = std::move(font);
    return Text(node);
}

Text Text::fontWeight(std::optional<FontWeight> weight) const {
    auto node = copy();
    node->weight = weight;
    return Text(node);
}

Text Text::italic() const {
    auto node = copy();
    node->italic = true;
    return Text(node);
}

Text Text::foregroundColor(std::optional<Color> color) const {
    auto node = copy();
    node->color = std::move(color);
    return Text(node);
}

const std::string& Text::string() const { return static_cast<const detail::TextNode&>(*node()).text; }

}  // namespace sys
