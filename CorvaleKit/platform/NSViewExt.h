#pragma once

#include <set>

namespace sys {
class NSView;
}

namespace corvale {

// Mirroring for right-to-left layouts: in a right-to-left interface (the application's
// layout direction) a subview moves to x = the view's bounds width minus the subview's
// right edge, keeping y and size, so mirroring twice puts it back. In a left-to-right
// interface nothing moves. Main thread only.

// Mirrors `subview`, which must be a direct subview of `view`: anything else is a programming
// error that stops the process.
void mirrorImmediateSubviewIfNeeded(sys::NSView& view, sys::NSView& subview);
// Mirrors every direct subview of `view` in order, except those in `excludedViews`.
void mirrorImmediateSubviewsIfNeeded(sys::NSView& view, const std::set<const sys::NSView*>& excludedViews = {});

}  // namespace corvale
