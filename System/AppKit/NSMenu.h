#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sys {

class NSMenuItem;

// A menu: a title and its items. The application's main menu shows as the menu bar of its
// windows, the way Linux applications show it; its items' submenus are the menus.
class NSMenu : public std::enable_shared_from_this<NSMenu> {
public:
    explicit NSMenu(std::string title = "") : title_(std::move(title)) {}

    const std::string& title() const { return title_; }
    void setTitle(std::string title);

    const std::vector<std::shared_ptr<NSMenuItem>>& items() const { return items_; }
    long numberOfItems() const { return static_cast<long>(items_.size()); }
    void addItem(std::shared_ptr<NSMenuItem> item);
    // Makes, adds and returns an item.
    std::shared_ptr<NSMenuItem> addItem(const std::string& title, const std::string& action,
                                        const std::string& keyEquivalent);
    void insertItem(std::shared_ptr<NSMenuItem> item, long index);
    void removeItem(const std::shared_ptr<NSMenuItem>& item);
    void removeAllItems();
    std::shared_ptr<NSMenuItem> itemWithTitle(const std::string& title) const;

    // The menu whose item has this menu as submenu; null for a top menu.
    NSMenu* supermenu() const { return supermenu_; }

    // Called after any change of this menu or of a menu below it (titles, items, keys).
    void setChangeObserver(std::function<void()> observer) { observer_ = std::move(observer); }
    void noteChanged();

private:
    friend class NSMenuItem;
    void adopt(const std::shared_ptr<NSMenuItem>& item);

    std::string title_;
    std::vector<std::shared_ptr<NSMenuItem>> items_;
    NSMenu* supermenu_ = nullptr;
    std::function<void()> observer_;
};

}  // namespace sys
