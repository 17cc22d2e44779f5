/*
 * Keeps the user's locale, read from LC_ALL or LANG once under a mutex and reduced to a bare
 * identifier. It also answers the language and region parts of any identifier through ICU's
 * parsing of it.
 */
#include "System/Foundation/Locale.h"

#include <cstdlib>
#include <mutex>

#include "System/Foundation/detail/ICUSupport.h"

namespace sys {
namespace {

std::mutex currentMutex;
// Empty until current() first runs, and again after resetCurrent(); guarded by currentMutex.
std::optional<Locale> currentLocale;

const char* environmentValue(const char* name) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset, so LANG is tried next.
    return value && *value ? value : nullptr;
}

// "de_DE.UTF-8@euro" -> "de_DE": the codeset and modifier say nothing about formatting.
std::string identifierFromPOSIX(std::string value) {
    // find_first_of gives npos when neither mark is present, and substr then keeps the whole
    // value.
    value = value.substr(0, value.find_first_of(".@"));
    if (value.empty() || value == "C" || value == "POSIX") return "en_US_POSIX";
    return value;
}

}  // namespace

Locale Locale::current() {
    std::lock_guard lock(currentMutex);
    if (!currentLocale) {
        const char* value = environmentValue("LC_ALL");
        if (!value) value = environmentValue("LANG");
        // With neither variable usable, the empty text maps to en_US_POSIX.
        currentLocale = Locale(identifierFromPOSIX(value ? value : ""));
    }
    return *currentLocale;
}

void Locale::resetCurrent() {
    std::lock_guard lock(currentMutex);
    currentLocale.reset();
}

std::optional<std::string> Locale::languageCode() const {
    // An empty language part becomes nullopt rather than an empty code.
    std::string language = detail::icuLocale(*this).getLanguage();
    if (language.empty()) return std::nullopt;
    return language;
}

std::optional<std::string> Locale::regionCode() const {
    std::string region = detail::icuLocale(*this).getCountry();
    if (region.empty()) return std::nullopt;
    return region;
}

}  // namespace sys
