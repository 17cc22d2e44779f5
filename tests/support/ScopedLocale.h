#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "System/Foundation/Locale.h"
#include "System/Foundation/TimeZone.h"

namespace corvale::test {

// Fixes the locale and time zone the process reports for one scope: LC_ALL and LANG name
// the locale (LANGUAGE is cleared so that it alone picks the language of texts), TZ the
// zone, and the kept current locale and zone are forgotten on entry and again on exit, so
// the next reader sees the environment of its own scope.
class ScopedLocale {
public:
    ScopedLocale(const std::string& locale, const std::string& zone) {
        for (auto& [name, old] : saved_) {
            const char* value = std::getenv(name);
            old = value ? std::optional<std::string>(value) : std::nullopt;
        }
        setenv("LC_ALL", locale.c_str(), 1);
        setenv("LANG", locale.c_str(), 1);
        setenv("TZ", zone.c_str(), 1);
        unsetenv("LANGUAGE");
        forgetCurrent();
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    ~ScopedLocale() {
        for (const auto& [name, old] : saved_) {
            if (old) setenv(name, old->c_str(), 1);
            else unsetenv(name);
        }
        forgetCurrent();
    }

private:
    static void forgetCurrent() {
        sys::Locale::resetCurrent();
        sys::TimeZone::resetSystemTimeZone();
    }

    std::pair<const char*, std::optional<std::string>> saved_[4] = {
        {"LC_ALL", std::nullopt}, {"LANG", std::nullopt}, {"TZ", std::nullopt},
        {"LANGUAGE", std::nullopt}};
};

}  // namespace corvale::test
