#pragma once

// Hover that follows the desktop's tracking areas active in the key window: the pointer's
// entering and leaving are reported only while the view's window is key.

#include <functional>

#include "System/UI/View.h"

namespace sys {

// `action` gets true when the pointer enters the view and false when it leaves, while the
// window showing the view is key; a view shown without a window reports always.
View onHoverInKeyWindow(const View& view, std::function<void(bool)> action);

}  // namespace sys
