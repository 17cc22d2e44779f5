/*
 * Reads entries of a bundle's information dictionary and accepts only text values: a missing key
 * and a non-string value both give nullopt. The two version helpers only fix the key.
 */
#include "CorvaleKit/foundation/BundleExt.h"

namespace corvale {

std::optional<std::string> infoDictionaryText(const sys::Bundle& bundle, const std::string& key) {
    auto value = bundle.objectForInfoDictionaryKey(key);
    if (!value || !value->isString()) return std::nullopt;
    return value->asString();
}

std::optional<std::string> shortVersionText(const sys::Bundle& bundle) {
    return infoDictionaryText(bundle, "CFBundleShortVersionString");
}

std::optional<std::string> buildVersionText(const sys::Bundle& bundle) {
    return infoDictionaryText(bundle, "CFBundleVersion");
}

}  // namespace corvale
