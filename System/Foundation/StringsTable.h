#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

class URL;

// The localized strings tables of a bundle: `<lang>.lproj/<table>.strings` files mapping keys
// to texts, and the choice of the language a user reads.
class StringsTable {
public:
    using Entries = std::map<std::string, std::string>;

    // What a parse yields: every entry read before the first fault, and the fault if any.
    struct ParseResult {
        Entries entries;
        std::optional<std::string> error;  // "line N: reason"
        std::size_t errorLine = 0;
    };

    // Parses the bytes of a .strings file: UTF-8, or UTF-16 of either byte order (with a
    // byte-order mark, or recognised by its zero bytes); `"key" = "value";` entries, keys and
    // values quoted or bare words, `"key";` for a value equal to its key, /* */ and //
    // comments, backslash escapes. A property list (XML or binary) of texts is read as well.
    static ParseResult parse(const void* bytes, std::size_t count);
    static ParseResult parse(std::string_view bytes) { return parse(bytes.data(), bytes.size()); }

    // The entries of `<resources>/<lproj>/<table>.strings` (lproj empty: the file directly in
    // the resource folder), read once per process and kept. A missing file gives null; a
    // malformed one logs one line on standard error and keeps what was read before the fault.
    static std::shared_ptr<const Entries> load(const URL& resourceFolder,
                                               const std::string& lproj,
                                               const std::string& table);

    // The user's languages, most preferred first, as language tags ("de-DE", "en"): the
    // "AppleLanguages" list of the user defaults when set, else LANGUAGE, then the first of
    // LC_ALL, LC_MESSAGES and LANG. Empty when nothing names a language.
    static std::vector<std::string> preferredLanguages();

    // The localizations of `available` that best serve `preferences`, best first: for each
    // preferred tag the exact match, else one with the same language and script, else the
    // plain language, else another region of it. When none matches, the development
    // localization (when available), else the first available one.
    static std::vector<std::string> preferredLocalizations(
        const std::vector<std::string>& available, const std::vector<std::string>& preferences,
        const std::string& developmentLocalization);

    // The folder names of the `.lproj` folders directly inside a resource folder, without
    // the extension.
    static std::vector<std::string> localizationsIn(const URL& resourceFolder);

    // The text of `key` in `table` ("Localizable" when empty): searched in the tables of
    // `localizations` in order, then the development localization, "Base" and the resource
    // folder itself. When no table has the key: `value` when it is not empty, else the key.
    static std::string localizedString(const URL& resourceFolder,
                                       const std::vector<std::string>& localizations,
                                       const std::string& developmentLocalization,
                                       const std::string& key, const std::string& value,
                                       const std::string& table);
};

}  // namespace sys
