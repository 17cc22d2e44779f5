#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "System/Foundation/Bundle.h"
#include "System/Foundation/URL.h"

namespace corvale {

// Stands for the kit's code when asking which bundle holds it.
class BundleFinder {};

// The kit's localized text for a key, from the default strings table of the kit resource
// bundle in the user's language; the key itself when no table has it.
std::string kitLocalizedString(std::string_view key);

// The kit resource bundle "CorvaleKit_CorvaleKit.bundle", located on first use and kept for
// the life of the process. A process that ships without it stops with a message.
sys::Bundle& kitBundle();

// Where the kit resource bundle is looked for, in order: the main bundle's resource folder,
// the resource folder of the bundle holding the kit's code, the main bundle's own folder.
// A place that does not exist is nullopt.
std::vector<std::optional<sys::URL>> kitBundleSearchFolders();
// The kit resource bundle in the first of the folders that holds one; null when none does.
std::shared_ptr<sys::Bundle> findKitBundle(const std::vector<std::optional<sys::URL>>& folders);

}  // namespace corvale

// Defines `const std::string& <scope><key>()`: the kit text of `key`, looked up at its first
// read and kept, so it keeps the language of that read for the life of the process.
#define CORVALE_KIT_TEXT(scope, key)                                                   \
    const std::string& scope key() {                                                   \
        static const std::string text = ::corvale::kitLocalizedString(#key);           \
        return text;                                                                   \
    }
