/*
 * Reads fields from a response's header map. `value` scans the headers for a name that matches
 * without regard to case. `mimeType` and `expectedContentLength` parse the Content-Type and
 * Content-Length texts that it returns.
 */
#include "System/Foundation/HTTPURLResponse.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace sys {

std::optional<std::string> HTTPURLResponse::value(const std::string& field) const {
    for (const auto& [name, text] : headers_) {
        // The map orders names case-sensitively, so when two spellings of one field are stored,
        // the one that sorts first in byte order wins.
        if (strcasecmp(name.c_str(), field.c_str()) == 0) return text;
    }
    return std::nullopt;
}

std::optional<std::string> HTTPURLResponse::mimeType() const {
    auto type = value("Content-Type");
    if (!type) return std::nullopt;
    // "Text/HTML ; charset=utf-8" becomes "text/html". A value of only blanks trims to empty and
    // gives nullopt.
    std::string mime = type->substr(0, type->find(';'));
    mime.erase(mime.find_last_not_of(" \t") + 1);
    mime.erase(0, mime.find_first_not_of(" \t"));
    std::transform(mime.begin(), mime.end(), mime.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (mime.empty()) return std::nullopt;
    return mime;
}

std::int64_t HTTPURLResponse::expectedContentLength() const {
    auto length = value("Content-Length");
    std::int64_t n = -1;
    if (!length) return -1;
    // from_chars takes no sign and no blanks, so "+12", " 12", "12abc" and values past int64 all
    // give -1.
    auto [end, ec] = std::from_chars(length->data(), length->data() + length->size(), n);
    if (ec != std::errc() || end != length->data() + length->size() || n < 0) return -1;
    return n;
}

}  // namespace sys
