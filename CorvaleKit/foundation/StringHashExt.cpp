/*
 * Rejects text that is not valid UTF-8, then passes its raw bytes and length to Digest::hashed
 * with the chosen algorithm and output form.
 */
#include "CorvaleKit/foundation/StringHashExt.h"

#include "CorvaleKit/foundation/Digest.h"
#include "System/Foundation/StringUnicode.h"

namespace corvale {

std::optional<std::string> hashed(std::string_view text, HashType type, HashOutputType output) {
    if (!sys::isValidUTF8(text)) return std::nullopt;
    return Digest::hashed(text.data(), text.size(), type, output);
}

}  // namespace corvale
