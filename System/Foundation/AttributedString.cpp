/*
 * Appends text to the string and records its attributes as runs, merging each append into the last
 * run when the attributes are equal.
 */
#include "System/Foundation/AttributedString.h"

namespace sys {

// Components are stored innermost first, so the first header found is the innermost one.
int PresentationIntent::headerLevel() const {
    for (const auto& component : components)
        if (component.kind == Kind::header) return component.level;
    return 0;
}

bool PresentationIntent::contains(Kind kind) const {
    for (const auto& component : components)
        if (component.kind == kind) return true;
    return false;
}

AttributedString::AttributedString(std::string text, AttributeContainer attributes) {
    append(text, attributes);
}

void AttributedString::append(std::string_view text, const AttributeContainer& attributes) {
    // Empty text is skipped, so no zero-length run is ever recorded.
    if (text.empty()) return;
    if (!runs_.empty() && runs_.back().attributes == attributes) {
        runs_.back().length += text.size();
    } else {
        // Example: appending "ab" and then "c" with equal attributes gives one run {0, 3}; then
        // "d" with other attributes adds {3, 1}.
        runs_.push_back(Run{text_.size(), text.size(), attributes});
    }
    text_ += text;
}

void AttributedString::append(const AttributedString& other) {
    // Each run of the other string goes through the merging append, so its first run joins this
    // string's last run when their attributes are equal.
    for (const auto& run : other.runs_)
        append(std::string_view(other.text_).substr(run.location, run.length), run.attributes);
}

}  // namespace sys
