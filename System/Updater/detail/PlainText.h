#pragma once

#include <string>
#include <string_view>

namespace sys::detail {

// The text of an HTML fragment (release notes) as plain text: tags dropped, the contents of
// scripts and styles left out, paragraphs, line breaks, headings and list items on lines of
// their own (items with a bullet), character references decoded, runs of blanks made one.
std::string plainTextOfHTML(std::string_view html);

}  // namespace sys::detail
