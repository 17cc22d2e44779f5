#pragma once

#include <map>
#include <string>
#include <variant>

#include "System/Foundation/Error.h"
#include "System/Foundation/UbiquitousStore.h"

namespace sys {

inline constexpr const char* NSMetadataItemPathKey = "kMDItemPath";
inline constexpr const char* NSMetadataUbiquitousItemDownloadingStatusKey =
    "NSMetadataUbiquitousItemDownloadingStatusKey";
inline constexpr const char* NSMetadataUbiquitousItemDownloadingErrorKey =
    "NSMetadataUbiquitousItemDownloadingErrorKey";
// The same texts as the URL resource values' statuses, as on the platform.
inline constexpr const char* NSMetadataUbiquitousItemDownloadingStatusNotDownloaded =
    NSURLUbiquitousItemDownloadingStatusNotDownloaded;
inline constexpr const char* NSMetadataUbiquitousItemDownloadingStatusCurrent =
    NSURLUbiquitousItemDownloadingStatusCurrent;

// An attribute's value: absent, a text, or an error.
using MetadataValue = std::variant<std::monostate, std::string, ErrorPtr>;

// One result of a metadata query: the attributes of an item as gathered. A value.
class NSMetadataItem {
public:
    NSMetadataItem() = default;
    explicit NSMetadataItem(std::map<std::string, MetadataValue> attributes)
        : attributes_(std::move(attributes)) {}

    MetadataValue value(const std::string& attribute) const {
        auto it = attributes_.find(attribute);
        return it == attributes_.end() ? MetadataValue{} : it->second;
    }

private:
    std::map<std::string, MetadataValue> attributes_;
};

}  // namespace sys
