#include "System/Updater/detail/UpdaterSupport.h"

#include "System/Updater/SUErrors.h"

namespace sys::detail {

Error updaterError(long code, const std::string& description, const ErrorPtr& underlying) {
    Error::UserInfo info{{NSLocalizedDescriptionKey, description}};
    if (underlying) info[NSUnderlyingErrorKey] = underlying->localizedDescription();
    return Error(SUSparkleErrorDomain, code, std::move(info));
}

std::string infoString(const Bundle& bundle, const std::string& key) {
    auto value = bundle.objectForInfoDictionaryKey(key);
    const auto* text = value ? value->getIf<std::string>() : nullptr;
    return text ? *text : std::string();
}

}  // namespace sys::detail
