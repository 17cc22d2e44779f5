#pragma once

// Internal to System/UI/Qt: the outlines of the symbols SystemSymbol names.

#include <QPainterPath>
#include <QRectF>
#include <string>

namespace sys::detail {

// The filled outline of symbol `name` fitted into `rect` (centred, its ratio kept); empty for
// a name without one.
QPainterPath symbolPath(const std::string& name, const QRectF& rect);

}  // namespace sys::detail
