#pragma once

#include <functional>
#include <string>

#include "System/UI/View.h"

namespace sys {

// A push button: the desktop's bordered button (sized by controlSize(); the one with
// keyboardShortcut(.defaultAction) is drawn in the accent colour and pressed by Return), or,
// with buttonStyle(.plain), its label alone. A press and release on it, or its shortcut,
// runs the action; disabled, it does nothing.
View Button(std::string title, std::function<void()> action);
View Button(std::function<void()> action, View label);

}  // namespace sys
