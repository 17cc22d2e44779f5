#pragma once

#include <QKeyEvent>

#include "System/AppKit/NSEvent.h"

namespace sys {

// A Qt key event in the platform's terms: Ctrl is Command, Meta is Control, Alt is Option;
// the key code is the platform's code of the same key.
NSEvent nsEventFromQt(const QKeyEvent& event);
std::uint64_t nsModifierFlagsFromQt(Qt::KeyboardModifiers modifiers);

}  // namespace sys
