#pragma once

#include <string>

namespace sys {
class NSTextView;
}

namespace corvale {

// The text of the view's selection; empty when nothing is selected.
std::string selectedText(const sys::NSTextView& textView);

}  // namespace corvale
