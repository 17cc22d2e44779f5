#pragma once

namespace sys {

// Whether the person may select the texts below a view (textSelection()) and copy from them.
// A selectable text lays out and draws as any other; where a desktop shows the tree, it is
// also a desktop leaf that takes the pointer and the keys for selecting.
enum class TextSelectability { enabled, disabled };

}  // namespace sys
