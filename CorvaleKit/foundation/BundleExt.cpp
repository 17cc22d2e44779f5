#include "CorvaleKit/foundation/BundleExt.h"

namespace corvale {

namespace {
std::optional<std::string> infoText(const sys::Bundle& bundle, const std::string& key) {
    auto value = bundle.objectForInfoDictionaryKey(key);
    if (!value || !value->isString()) return std::nullopt;
    return value->asString();
}
}  // namespace

std::optional<std::string> shortVersionText(const sys::Bundle& bundle) {
    return infoText(bundle, "CFBundleShortVersionString");
}

std::optional<std::string> buildVersionText(const sys::Bundle& bundle) {
    return infoText(bundle, "CFBundleVersion");
}

}  // namespace corvale
