#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "System/Foundation/Data.h"

namespace sys {

// Standard base64 (RFC 4648 alphabet, "=" padding).
struct Base64EncodingOptions {
    // Characters per line; 0 writes one line. The platform offers 64 and 76.
    std::size_t lineLength = 0;
    // The line end; when neither is set and lines are broken, CR LF is used.
    bool endLineWithCarriageReturn = false;
    bool endLineWithLineFeed = false;
};

enum class Base64DecodingOptions {
    none,                     // strict: anything outside the alphabet fails, line breaks too
    ignoreUnknownCharacters,  // characters outside the alphabet are skipped
};

std::string base64EncodedString(const void* bytes, std::size_t count,
                                 const Base64EncodingOptions& options = {});
inline std::string base64EncodedString(const Data& data, const Base64EncodingOptions& options = {}) {
    return base64EncodedString(data.bytes(), data.count(), options);
}

// The decoded bytes; nullopt when the text is not base64: a length that is not a multiple of
// four, a character outside the alphabet, or padding anywhere but at the end.
std::optional<Data> base64Decoded(std::string_view text,
                                  Base64DecodingOptions options = Base64DecodingOptions::none);

}  // namespace sys
