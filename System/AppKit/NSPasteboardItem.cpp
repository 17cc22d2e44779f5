/*
 * An item is an ordered list of entries, each a type with a shared byte source. NSPasteboardObject
 * wraps an item built from text or a URL so it can be passed to writeObjects. All setData
 * overloads lead to the PasteboardData one, which replaces an entry of the same type in place or
 * appends a new one. Readers find the first entry of a type and read its bytes, and writableTypes
 * lists only the entries that have bytes.
 */
#include "System/AppKit/NSPasteboardItem.h"

#include <algorithm>

#include "System/AppKit/NSPasteboardType.h"

namespace sys {

NSPasteboardObject::NSPasteboardObject(std::string text) {
    auto item = std::make_shared<NSPasteboardItem>();
    // Plain text goes under the string type only.
    item->setString(text, NSPasteboardType::string);
    object_ = std::move(item);
}

NSPasteboardObject::NSPasteboardObject(const URL& url) {
    auto item = std::make_shared<NSPasteboardItem>();
    // A file URL is stored as its file-url form plus its path as plain text, so pasting it as text
    // gives a path. Other URLs give their absolute string for both types.
    if (url.isFileURL()) {
        item->setString(url.absoluteString(), NSPasteboardType::fileURL);
        item->setString(url.path(), NSPasteboardType::string);
    } else {
        item->setString(url.absoluteString(), NSPasteboardType::URL);
        item->setString(url.absoluteString(), NSPasteboardType::string);
    }
    object_ = std::move(item);
}

std::vector<std::string> NSPasteboardItem::types() const {
    std::vector<std::string> result;
    result.reserve(entries_.size());
    for (const auto& entry : entries_) result.push_back(entry.type);
    return result;
}

// The caller's order of preference wins over the item's entry order.
std::optional<std::string> NSPasteboardItem::availableType(const std::vector<std::string>& types) const {
    for (const auto& type : types)
        for (const auto& entry : entries_)
            if (entry.type == type) return type;
    return std::nullopt;
}

bool NSPasteboardItem::setData(Data data, const std::string& type) {
    return setData(std::make_shared<const Data>(std::move(data)), type);
}

bool NSPasteboardItem::setData(std::shared_ptr<const Data> data, const std::string& type) {
    return setData(PasteboardData::inMemory(std::move(data)), type);
}

bool NSPasteboardItem::setData(std::shared_ptr<const PasteboardData> data, const std::string& type) {
    // Returns false for an empty type or null bytes and leaves the entries unchanged.
    if (type.empty() || !data) return false;
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& entry) { return entry.type == type; });
    // Replacing keeps the entry's position, so setting the same type twice leaves one entry.
    if (it != entries_.end()) it->data = std::move(data);
    else entries_.push_back({type, std::move(data)});
    return true;
}

bool NSPasteboardItem::setString(const std::string& text, const std::string& type) {
    return setData(Data::fromString(text), type);
}

std::optional<Data> NSPasteboardItem::dataForType(const std::string& type) const {
    auto data = pasteboardData(type);
    // A missing type, or an entry holding no bytes, gives no value.
    if (!data) return std::nullopt;
    return *data->data();
}

std::optional<std::string> NSPasteboardItem::stringForType(const std::string& type) const {
    auto data = dataForType(type);
    if (!data) return std::nullopt;
    return data->string();
}

std::vector<std::string> NSPasteboardItem::writableTypes() const {
    std::vector<std::string> result;
    for (const auto& entry : entries_)
        if (entry.data) result.push_back(entry.type);
    return result;
}

std::optional<Data> NSPasteboardItem::pasteboardPropertyList(const std::string& type) const {
    // No property-list encoding is done: the property list is just the type's raw bytes.
    return dataForType(type);
}

std::shared_ptr<const PasteboardData> NSPasteboardItem::pasteboardData(const std::string& type) const {
    // Returns the first entry of the type; its data may itself be null, which callers treat like
    // absence.
    for (const auto& entry : entries_)
        if (entry.type == type) return entry.data;
    return nullptr;
}

}  // namespace sys
