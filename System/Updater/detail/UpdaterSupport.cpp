/*
 * Builds the updater's user-facing errors and texts. It makes an error whose user info carries a
 * readable description and, when there is one, the cause's description. It fills a pattern
 * translated through a bundle's strings table with arguments, and reads one text from a bundle's
 * info dictionary.
 */
#include "System/Updater/detail/UpdaterSupport.h"

#include "System/Foundation/StringFormat.h"
#include "System/Updater/SUErrors.h"

namespace sys::detail {

Error updaterError(long code, const std::string& description, const ErrorPtr& underlying) {
    Error::UserInfo info{{NSLocalizedDescriptionKey, description}};
    // Only the underlying error's localized description is stored under the key, as text, not the
    // error object.
    if (underlying) info[NSUnderlyingErrorKey] = underlying->localizedDescription();
    return Error(SUSparkleErrorDomain, code, std::move(info));
}

std::string localizedText(const std::string& english, const std::vector<std::string>& arguments, const Bundle* bundle) {
    const Bundle& table = bundle ? *bundle : Bundle::main();
    return stringWithFormat(table.localizedString(english, english, "Sparkle"), arguments);
}

std::string infoString(const Bundle& bundle, const std::string& key) {
    auto value = bundle.objectForInfoDictionaryKey(key);
    const auto* text = value ? value->getIf<std::string>() : nullptr;
    return text ? *text : std::string();
}

}  // namespace sys::detail
