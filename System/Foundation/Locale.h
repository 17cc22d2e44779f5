#pragma once

#include <optional>
#include <string>

namespace sys {

// A locale named by an identifier such as "en_US" or "de-CH". Value type; the identifier is
// kept as given and only interpreted when a formatter uses it, so an unknown identifier
// falls back to the root locale's conventions instead of failing.
class Locale {
public:
    explicit Locale(std::string identifier) : identifier_(std::move(identifier)) {}

    // The user's locale from the environment (LC_ALL, else LANG; "C", "POSIX" or nothing
    // give "en_US_POSIX"). Read once and kept, as the platform does.
    static Locale current();
    // Forgets the kept current locale; the next current() reads the environment again.
    static void resetCurrent();

    const std::string& identifier() const { return identifier_; }
    // "en" for "en_US"; nullopt when the identifier names no language.
    std::optional<std::string> languageCode() const;
    // "US" for "en_US"; nullopt when the identifier names no region.
    std::optional<std::string> regionCode() const;

    bool operator==(const Locale& other) const = default;

private:
    std::string identifier_;
};

}  // namespace sys
