/*
 * Inserts toolbar item identifiers; an index past the end appends the identifier.
 */
#include "System/AppKit/NSToolbar.h"

#include <algorithm>

namespace sys {

void NSToolbar::insertItem(std::string identifier, std::size_t index) {
    items_.insert(items_.begin() + static_cast<long>(std::min(index, items_.size())), std::move(identifier));
}

}  // namespace sys
