#pragma once

#include <string>
#include <vector>

namespace sys {

// A window's toolbar: its item identifiers. An empty toolbar shows nothing on this desktop;
// it still gives the window the platform's unified title-bar look where that is recorded.
class NSToolbar {
public:
    explicit NSToolbar(std::string identifier = "") : identifier_(std::move(identifier)) {}

    const std::string& identifier() const { return identifier_; }
    const std::vector<std::string>& itemIdentifiers() const { return items_; }
    void insertItem(std::string identifier, std::size_t index);
    bool isVisible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }

private:
    std::string identifier_;
    std::vector<std::string> items_;
    bool visible_ = true;
};

}  // namespace sys
