#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

// Inline styles, combinable bits.
using InlinePresentationIntent = unsigned;
namespace InlineIntent {
inline constexpr InlinePresentationIntent emphasized = 1u << 0;
inline constexpr InlinePresentationIntent stronglyEmphasized = 1u << 1;
inline constexpr InlinePresentationIntent code = 1u << 2;
inline constexpr InlinePresentationIntent strikethrough = 1u << 5;
inline constexpr InlinePresentationIntent softBreak = 1u << 6;
inline constexpr InlinePresentationIntent lineBreak = 1u << 7;
inline constexpr InlinePresentationIntent inlineHTML = 1u << 8;
inline constexpr InlinePresentationIntent blockHTML = 1u << 9;
}  // namespace InlineIntent

// The blocks a run sits in, innermost first (a paragraph inside a list item inside a list).
// Each block has an identity, unique within one parsed text, so two neighbouring paragraphs
// stay apart even though nothing separates their characters.
struct PresentationIntent {
    enum class Kind {
        paragraph,
        header,
        orderedList,
        unorderedList,
        listItem,
        codeBlock,
        blockQuote,
        thematicBreak,
    };
    struct Component {
        Kind kind = Kind::paragraph;
        int identity = 0;
        int level = 0;    // header: 1 to 6
        int ordinal = 0;  // listItem: its position in the list, from 1
        std::optional<std::string> languageHint;  // codeBlock: the fence's info text
        bool operator==(const Component&) const = default;
    };
    std::vector<Component> components;

    // The header level of the innermost header block, 0 when the run is in none.
    int headerLevel() const;
    bool contains(Kind kind) const;
    bool operator==(const PresentationIntent&) const = default;
};

struct AttributeContainer {
    std::optional<InlinePresentationIntent> inlinePresentationIntent;
    std::optional<std::string> link;      // a link's destination, as written
    std::optional<std::string> imageURL;  // an image's source, as written (its text is the alt text)
    std::optional<PresentationIntent> presentationIntent;

    bool has(InlinePresentationIntent intent) const {
        return inlinePresentationIntent && (*inlinePresentationIntent & intent) == intent;
    }
    bool operator==(const AttributeContainer&) const = default;
};

struct MarkdownParsingOptions {
    enum class InterpretedSyntax { full };
    enum class FailurePolicy { throwError, returnPartiallyParsedIfPossible };

    // Attribute extensions in the markdown (`^[text](key: value)`) are not read; the text
    // is taken as markdown as it stands.
    bool allowsExtendedAttributes = false;
    InterpretedSyntax interpretedSyntax = InterpretedSyntax::full;
    FailurePolicy failurePolicy = FailurePolicy::throwError;
    // Carried with the options; nothing in the reading depends on a language.
    std::optional<std::string> languageCode;
};

// Text with attribute runs. Runs cover the text without gaps, in order; neighbouring runs with
// equal attributes are merged as they are appended.
class AttributedString {
public:
    struct Run {
        std::size_t location = 0;  // bytes into string()
        std::size_t length = 0;
        AttributeContainer attributes;
        bool operator==(const Run&) const = default;
    };

    using MarkdownParsingOptions = sys::MarkdownParsingOptions;

    AttributedString() = default;
    explicit AttributedString(std::string text, AttributeContainer attributes = {});

    // Parses CommonMark. Block structure goes into presentation intents, not into the text: the
    // characters of two paragraphs follow each other directly, a soft line break becomes a
    // blank and a hard one a line feed. Throws sys::Error (Cocoa domain, code 259) when the
    // text is not valid UTF-8 and the policy is throwError; the other policy reads ill-formed
    // bytes as U+FFFD.
    static AttributedString markdown(std::string_view markdown,
                                     const MarkdownParsingOptions& options = {});

    const std::string& string() const { return text_; }
    const std::vector<Run>& runs() const { return runs_; }
    bool empty() const { return text_.empty(); }

    void append(std::string_view text, const AttributeContainer& attributes = {});
    void append(const AttributedString& other);

    bool operator==(const AttributedString&) const = default;

private:
    std::string text_;
    std::vector<Run> runs_;
};

}  // namespace sys
