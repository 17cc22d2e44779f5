#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "System/Extension/NSItemProvider.h"

namespace sys {

// One item of an extension request: the attachments the host hands over or the extension
// returns.
class NSExtensionItem {
public:
    std::optional<std::vector<NSItemProviderPtr>> attachments;
    std::optional<std::string> attributedTitle;
};

using NSExtensionItemPtr = std::shared_ptr<NSExtensionItem>;

}  // namespace sys
