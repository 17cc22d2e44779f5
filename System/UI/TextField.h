#pragma once

#include <string>

#include "System/UI/Binding.h"
#include "System/UI/View.h"

namespace sys {

// A one-line text field bound to a text: a real desktop text field placed by the layout, so
// typing, input methods, the clipboard, undo and the Edit menu work as everywhere.
View TextField(std::string placeholder, Binding<std::string> text);

}  // namespace sys
