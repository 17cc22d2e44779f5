#pragma once

#include "System/UI/View.h"

namespace sys {

// A view that scrolls its content: along its axis the content is proposed no length (it
// takes its ideal length), across it the proposal; the scroll view takes the whole proposal.
// The wheel, the touchpad and the indicator's thumb move it.
View ScrollView(View content);
View ScrollView(Axis axis, bool showsIndicators, View content);

}  // namespace sys
