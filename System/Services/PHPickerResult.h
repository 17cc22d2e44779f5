#pragma once

#include <optional>
#include <string>

#include "System/Extension/NSItemProvider.h"

namespace sys {

// One item the person picked: its provider hands over the file. There is no photo library
// here, so no item has an asset identifier.
struct PHPickerResult {
    NSItemProviderPtr itemProvider;
    std::optional<std::string> assetIdentifier;
};

}  // namespace sys
