#pragma once

// Internal to System/UI/Qt: where a popup window goes beside its anchor.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace sys::detail {

// The top-left corner of a popup of `size` beside `anchor` (both in the desktop's
// coordinates), its arrow on `arrowEdge` (an Edge::Value; 0 for none, which hangs it below):
// on the other side when it does not fit where it was asked and fits there, then shifted
// along and across as little as keeps it inside `screen`, as desktop toolkits keep popups.
QPoint popupPosition(const QRect& anchor, const QSize& size, int arrowEdge, const QRect& screen);

}  // namespace sys::detail
