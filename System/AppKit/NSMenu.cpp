/*
 * Keeps a menu's ordered items and the links between menus, items and submenus, and passes every
 * change up to one observer. Inserting an item adopts it: the item leaves any other menu, points
 * back at this one, and its submenu's supermenu becomes this menu. Each change ends in
 * noteChanged, which climbs the supermenu links and calls only the top menu's observer. Removal
 * clears the item's back pointer so later edits to it no longer reach this tree.
 */
#include "System/AppKit/NSMenu.h"

#include <algorithm>

#include "System/AppKit/NSMenuItem.h"

namespace sys {

void NSMenu::setTitle(std::string title) {
    title_ = std::move(title);
    noteChanged();
}

// Taking the item out of its old menu makes that menu call noteChanged, so its own top observer
// hears of the move as well.
void NSMenu::adopt(const std::shared_ptr<NSMenuItem>& item) {
    // An item belongs to one menu at a time, as on the platform.
    if (item->menu_ && item->menu_ != this) item->menu_->removeItem(item);
    item->menu_ = this;
    // A submenu set while the item had no menu got a null supermenu; linking it here lets changes
    // inside it reach this menu's observer.
    if (item->submenu_) item->submenu_->supermenu_ = this;
}

void NSMenu::addItem(std::shared_ptr<NSMenuItem> item) { insertItem(std::move(item), numberOfItems()); }

std::shared_ptr<NSMenuItem> NSMenu::addItem(const std::string& title, const std::string& action,
                                            const std::string& keyEquivalent) {
    auto item = std::make_shared<NSMenuItem>(title, action, keyEquivalent);
    addItem(item);
    return item;
}

void NSMenu::insertItem(std::shared_ptr<NSMenuItem> item, long index) {
    if (!item) return;
    adopt(item);
    // Out-of-range indexes are pinned rather than rejected: with 4 items, -3 inserts first and 10
    // appends at 4.
    index = std::clamp(index, 0L, numberOfItems());
    items_.insert(items_.begin() + index, std::move(item));
    noteChanged();
}

void NSMenu::removeItem(const std::shared_ptr<NSMenuItem>& item) {
    // Matches by pointer identity, not by title, so an equal-looking item from elsewhere is not
    // removed.
    auto found = std::find(items_.begin(), items_.end(), item);
    if (found == items_.end()) return;
    (*found)->menu_ = nullptr;
    items_.erase(found);
    noteChanged();
}

void NSMenu::removeAllItems() {
    for (auto& item : items_) item->menu_ = nullptr;
    items_.clear();
    noteChanged();
}

// The first item in order whose title matches exactly; null when none does.
std::shared_ptr<NSMenuItem> NSMenu::itemWithTitle(const std::string& title) const {
    for (const auto& item : items_) {
        if (item->title() == title) return item;
    }
    return nullptr;
}

// Recurses up to the menu with no supermenu, so an observer set on a submenu is never called.
void NSMenu::noteChanged() {
    if (supermenu_) supermenu_->noteChanged();
    else if (observer_) observer_();
}

}  // namespace sys
