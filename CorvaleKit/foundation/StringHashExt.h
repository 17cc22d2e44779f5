#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "CorvaleKit/foundation/HashOutputType.h"
#include "CorvaleKit/foundation/HashType.h"

namespace corvale {

// The digest of the text's UTF-8 bytes (no terminator, no normalisation) as text; nullopt
// when the text is not valid UTF-8.
std::optional<std::string> hashed(std::string_view text, HashType type, HashOutputType output);

}  // namespace corvale
