/*
 * Reads typed defaults back from property lists and writes URLs as text, letting booleans and
 * integers stand in for each other and telling a file path from URL text by a leading slash.
 */
#include "System/Foundation/TypedDefaults.h"

namespace sys {

// Booleans and integers stand in for each other, as the platform keeps both as numbers.
std::optional<bool> DefaultsValue<bool>::fromPropertyList(const PropertyList& stored) {
    if (auto value = stored.asBool()) return value;
    // Any nonzero integer reads as true: 2 or -1 give true, and 0 gives false.
    if (auto number = stored.asInteger()) return *number != 0;
    return std::nullopt;
}

std::optional<std::int64_t> DefaultsValue<std::int64_t>::fromPropertyList(const PropertyList& stored) {
    if (auto number = stored.asInteger()) return number;
    if (auto value = stored.asBool()) return *value ? 1 : 0;
    return std::nullopt;
}

PropertyList DefaultsValue<URL>::toPropertyList(const URL& value) {
    return value.isFileURL() ? value.path() : value.absoluteString();
}

std::optional<URL> DefaultsValue<URL>::fromPropertyList(const PropertyList& stored) {
    const auto text = stored.asString();
    if (!text || text->empty()) return std::nullopt;
    if (text->front() == '/') return URL::fileURLWithPath(*text);
    return URL::string(*text);
}

}  // namespace sys
