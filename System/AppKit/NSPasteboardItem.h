#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "System/AppKit/NSPasteboardWriting.h"
#include "System/Foundation/Data.h"

namespace sys {

// One item of a pasteboard: an ordered list of types, each with its bytes or, for a type
// that was only declared, none. Items read from a pasteboard are copies: changing one does
// not change the pasteboard; their bytes stay in the store's files until they are asked for.
// The bytes are immutable and shared, so copying an item, or writing it, copies no bytes.
class NSPasteboardItem : public NSPasteboardWriting {
public:
    struct Entry {
        std::string type;
        std::shared_ptr<const PasteboardData> data;  // null: declared without data
        // Equal types with equal bytes.
        bool operator==(const Entry& other) const {
            return type == other.type &&
                   (data == other.data || (data && other.data && *data->data() == *other.data->data()));
        }
    };

    NSPasteboardItem() = default;
    explicit NSPasteboardItem(std::vector<Entry> entries) : entries_(std::move(entries)) {}

    std::vector<std::string> types() const;
    const std::vector<Entry>& entries() const { return entries_; }
    // The first of `types` the item holds.
    std::optional<std::string> availableType(const std::vector<std::string>& types) const;

    // Sets (or adds) the bytes of a type; false for an empty type name or null bytes.
    bool setData(Data data, const std::string& type);
    bool setData(std::shared_ptr<const Data> data, const std::string& type);
    bool setData(std::shared_ptr<const PasteboardData> data, const std::string& type);
    bool setString(const std::string& text, const std::string& type);
    std::optional<Data> dataForType(const std::string& type) const;
    std::optional<std::string> stringForType(const std::string& type) const;

    std::vector<std::string> writableTypes() const override;
    std::optional<Data> pasteboardPropertyList(const std::string& type) const override;
    std::shared_ptr<const PasteboardData> pasteboardData(const std::string& type) const override;

    bool operator==(const NSPasteboardItem& other) const { return entries_ == other.entries_; }

private:
    std::vector<Entry> entries_;
};

}  // namespace sys
