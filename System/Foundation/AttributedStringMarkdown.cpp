// Markdown reading for AttributedString, on cmark (CommonMark).
#include <memory>

#include <cmark.h>

#include "System/Foundation/AttributedString.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/StringUnicode.h"

namespace sys {

namespace {

using Kind = PresentationIntent::Kind;

// Frees the whole parsed tree when the document pointer goes out of scope, including when the
// build throws.
struct NodeDeleter {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};
struct IterDeleter {
    void operator()(cmark_iter* iter) const { cmark_iter_free(iter); }
};

std::string_view orEmpty(const char* text) { return text ? std::string_view(text) : std::string_view(); }

std::string_view literal(cmark_node* node) { return orEmpty(cmark_node_get_literal(node)); }

// Walks the document tree and appends each piece of text with the styles and blocks that
// enclose it.
class Builder {
public:
    // Builds a single result; out_ is moved out, so a Builder serves one document only.
    AttributedString build(cmark_node* document) {
        std::unique_ptr<cmark_iter, IterDeleter> iter(cmark_iter_new(document));
        for (auto event = cmark_iter_next(iter.get()); event != CMARK_EVENT_DONE;
             event = cmark_iter_next(iter.get())) {
            cmark_node* node = cmark_iter_get_node(iter.get());
            // cmark reports only ENTER for leaf nodes such as text, code blocks and HTML, so those
            // are fully handled in enter and need no EXIT case.
            if (event == CMARK_EVENT_ENTER) enter(node);
            else if (event == CMARK_EVENT_EXIT) exit(node);
        }
        return std::move(out_);
    }

private:
    void enter(cmark_node* node) {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_BLOCK_QUOTE: openBlock(Kind::blockQuote); break;
        case CMARK_NODE_LIST: {
            bool ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
            openBlock(ordered ? Kind::orderedList : Kind::unorderedList);
            // Each list pushes the ordinal for its first item: the start number for an ordered
            // list and 1 for an unordered one, so nested lists count independently.
            nextOrdinal_.push_back(ordered ? cmark_node_get_list_start(node) : 1);
            break;
        }
        case CMARK_NODE_ITEM: {
            auto& component = openBlock(Kind::listItem);
            // Example: a list starting at 3 gives its items ordinals 3, 4, 5. An item with no
            // enclosing list keeps ordinal 0.
            if (!nextOrdinal_.empty()) component.ordinal = nextOrdinal_.back()++;
            break;
        }
        case CMARK_NODE_PARAGRAPH: openBlock(Kind::paragraph); break;
        case CMARK_NODE_HEADING:
            openBlock(Kind::header).level = cmark_node_get_heading_level(node);
            break;
        case CMARK_NODE_CODE_BLOCK: {
            auto& component = openBlock(Kind::codeBlock);
            // Only a non-empty fence info string becomes the language hint, so indented blocks and
            // bare fences have none.
            if (const char* info = cmark_node_get_fence_info(node); info && *info)
                component.languageHint = info;
            append(literal(node));
            // A code block has no EXIT event, so its block is closed as soon as its literal text
            // has been appended.
            blocks_.pop_back();
            break;
        }
        // No component is opened and no text is appended, so a thematic break leaves no run
        // behind.
        case CMARK_NODE_THEMATIC_BREAK: break;  // a rule carries no text
        case CMARK_NODE_HTML_BLOCK: append(literal(node), InlineIntent::blockHTML); break;
        case CMARK_NODE_TEXT: append(literal(node)); break;
        case CMARK_NODE_SOFTBREAK: append(" ", InlineIntent::softBreak); break;
        case CMARK_NODE_LINEBREAK: append("\n", InlineIntent::lineBreak); break;
        case CMARK_NODE_CODE: append(literal(node), InlineIntent::code); break;
        case CMARK_NODE_HTML_INLINE: append(literal(node), InlineIntent::inlineHTML); break;
        // Nesting is counted rather than flagged, so emphasis inside emphasis stays on until the
        // outer node exits.
        case CMARK_NODE_EMPH: ++emphasis_; break;
        case CMARK_NODE_STRONG: ++strong_; break;
        // Links and images are stacks whose top is the innermost destination, and each is popped
        // on its EXIT.
        case CMARK_NODE_LINK: links_.emplace_back(orEmpty(cmark_node_get_url(node))); break;
        case CMARK_NODE_IMAGE: images_.emplace_back(orEmpty(cmark_node_get_url(node))); break;
        default: break;
        }
    }

    void exit(cmark_node* node) {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_LIST:
            nextOrdinal_.pop_back();
            blocks_.pop_back();
            break;
        case CMARK_NODE_BLOCK_QUOTE:
        case CMARK_NODE_ITEM:
        case CMARK_NODE_PARAGRAPH:
        case CMARK_NODE_HEADING: blocks_.pop_back(); break;
        case CMARK_NODE_EMPH: --emphasis_; break;
        case CMARK_NODE_STRONG: --strong_; break;
        case CMARK_NODE_LINK: links_.pop_back(); break;
        case CMARK_NODE_IMAGE: images_.pop_back(); break;
        default: break;
        }
    }

    PresentationIntent::Component& openBlock(Kind kind) {
        PresentationIntent::Component component;
        component.kind = kind;
        // Identities start at 1 and increase with every block in the document. Two adjacent
        // paragraphs therefore get different presentation intents and never merge into one run.
        component.identity = nextIdentity_++;
        blocks_.push_back(component);
        return blocks_.back();
    }

    void append(std::string_view text, InlinePresentationIntent extra = 0) {
        AttributeContainer attributes;
        InlinePresentationIntent intent = extra;
        if (emphasis_ > 0) intent |= InlineIntent::emphasized;
        if (strong_ > 0) intent |= InlineIntent::stronglyEmphasized;
        if (intent) attributes.inlinePresentationIntent = intent;
        if (!links_.empty()) attributes.link = links_.back();
        if (!images_.empty()) attributes.imageURL = images_.back();
        if (!blocks_.empty()) {
            PresentationIntent blocks;
            // Reversing the outermost-first stack gives the innermost-first order of
            // PresentationIntent. Example: in "- a", the text carries [paragraph 3, listItem 2,
            // unorderedList 1].
            blocks.components.assign(blocks_.rbegin(), blocks_.rend());
            attributes.presentationIntent = std::move(blocks);
        }
        // A run is merged with its neighbour only when every attribute matches, identities
        // included.
        out_.append(text, attributes);
    }

    AttributedString out_;
    std::vector<PresentationIntent::Component> blocks_;  // outermost first
    std::vector<int> nextOrdinal_;
    std::vector<std::string> links_;
    std::vector<std::string> images_;
    int emphasis_ = 0;
    int strong_ = 0;
    int nextIdentity_ = 1;
};

// A binary search over prefix lengths in which each step asks isValidUTF8 about a prefix; the
// resulting length is reported as the byte offset in the error message.
std::size_t firstInvalidByte(std::string_view text) {
    std::size_t lo = 0;
    std::size_t hi = text.size();
    // The shortest invalid prefix ends at the first bad byte.
    while (lo < hi) {
        std::size_t mid = lo + (hi - lo) / 2;
        if (isValidUTF8(text.substr(0, mid + 1))) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

}  // namespace

AttributedString AttributedString::markdown(std::string_view markdown,
                                            const MarkdownParsingOptions& options) {
    // Only throwError checks validity first; under the other policy the bytes go straight to
    // cmark.
    if (options.failurePolicy == MarkdownParsingOptions::FailurePolicy::throwError &&
        !isValidUTF8(markdown)) {
        throw Error::withDescription(
            NSCocoaErrorDomain, NSFileReadCorruptFileError,
            "The text couldn\u2019t be read as markdown because it isn\u2019t valid UTF-8 (byte " +
                std::to_string(firstInvalidByte(markdown)) + ").");
    }
    std::unique_ptr<cmark_node, NodeDeleter> document(
        cmark_parse_document(markdown.data(), markdown.size(), CMARK_OPT_VALIDATE_UTF8));
    // A null document means cmark could not build a tree, which is reported as an unknown read
    // error in the Cocoa domain.
    if (!document) {
        throw Error::withDescription(NSCocoaErrorDomain, NSFileReadUnknownError,
                                     "The markdown text couldn\u2019t be parsed.");
    }
    return Builder().build(document.get());
}

}  // namespace sys
