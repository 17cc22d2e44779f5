/*
 * Finds the application that owns a plug-ins folder and reads the "QuickActions" strings table
 * from it, falling back to the English text when there is no bundle. An error keeps its English
 * sentence, already filled in, as its description, and keeps its key and each argument under
 * numbered user-info keys. describe later rebuilds the sentence from those pieces in the reader's
 * language.
 */
#include "System/Extension/Hosts/QuickActionTexts.h"

#include <filesystem>

#include "System/Foundation/Bundle.h"
#include "System/Foundation/URL.h"

namespace sys {

QuickActionTexts::QuickActionTexts(const std::string& plugInsFolder) {
    // X.app/Contents/PlugIns belongs to X.app.
    const auto contents = std::filesystem::path(plugInsFolder).lexically_normal().parent_path();
    // An empty folder, or one not directly inside a folder named Contents, leaves bundle_ null,
    // and every text then stays English.
    if (!plugInsFolder.empty() && contents.filename() == "Contents")
        bundle_ = Bundle::at(URL::fileURLWithPath(contents.parent_path().string(), true));
}

namespace {

constexpr const char* kKey = "QuickActionTextKey";
constexpr const char* kArgument = "QuickActionTextArgument";

// Each "%@" in `text` replaced by the next argument; what an argument brings is never read.
template <class Arguments>
std::string filled(std::string text, const Arguments& arguments) {
    // from moves past each inserted argument, so a "%@" inside an argument is never filled by a
    // later one: "a %@ b %@" with "%@" and "x" gives "a %@ b x".
    std::size_t from = 0;
    for (const auto& argument : arguments) {
        const auto at = text.find("%@", from);
        // Surplus arguments are dropped, and a surplus "%@" stays as it is.
        if (at == std::string::npos) break;
        text.replace(at, 2, argument);
        from = at + std::string_view(argument).size();
    }
    return text;
}

}  // namespace

std::string QuickActionTexts::text(std::string_view key, std::string_view english,
                                   std::initializer_list<std::string_view> arguments) const {
    return filled(bundle_ ? bundle_->localizedString(key, english, "QuickActions") : std::string(english), arguments);
}

Error QuickActionTexts::error(long code, const std::string& key, const std::string& english,
                              const std::vector<std::string>& arguments) {
    Error::UserInfo info{{NSLocalizedDescriptionKey, filled(english, arguments)}, {kKey, key}};
    // Arguments go in order under QuickActionTextArgument0, QuickActionTextArgument1 and so on.
    for (std::size_t i = 0; i < arguments.size(); ++i) info[kArgument + std::to_string(i)] = arguments[i];
    return Error(NSCocoaErrorDomain, code, std::move(info));
}

std::string QuickActionTexts::describe(const Error& error) const {
    const auto& info = error.userInfo();
    const auto key = info.find(kKey);
    if (key == info.end() || !bundle_) return error.localizedDescription();
    std::vector<std::string> arguments;
    // Counts up from 0 until an index has no entry, so a gap ends the list.
    for (auto it = info.find(kArgument + std::to_string(arguments.size())); it != info.end();
         it = info.find(kArgument + std::to_string(arguments.size())))
        arguments.push_back(it->second);
    const auto english = error.localizedDescription();
    // An untranslated key keeps the sentence as it was made.
    const auto translated = bundle_->localizedString(key->second, "", "QuickActions");
    // An answer equal to the key counts as no translation, and the stored English description
    // comes back unchanged.
    return translated == key->second ? english : filled(translated, arguments);
}

}  // namespace sys
