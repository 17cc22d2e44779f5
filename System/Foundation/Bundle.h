#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "System/Foundation/PropertyList.h"
#include "System/Foundation/URL.h"

namespace sys {

// A folder of code and resources. Two layouts are understood:
//  - deep: `X.app/Contents/{Info.plist, MacOS/<executable>, Resources/, PlugIns/}`;
//  - flat: a folder holding its resources and, optionally, an `Info.plist` directly (a
//    `.bundle` of resources, or the folder of an executable that is not in a bundle).
// Localized resources sit in `<language>.lproj` folders inside the resource folder.
// Immutable once made, so safe to share between threads.
class Bundle {
public:
    // The bundle of the running executable: `X.app/Contents/MacOS/X` gives `X.app`; an
    // executable outside a bundle gives its own folder.
    static Bundle& main();
    // Replaces what main() answers (tests). References to earlier main bundles stay valid.
    static void overrideMainBundleForTesting(const URL& bundleURL);
    // The bundle at a folder; null when the URL is not an existing folder.
    static std::shared_ptr<Bundle> at(const URL& url);

    const URL& bundleURL() const { return bundleURL_; }
    // `Contents/Resources` of a deep bundle, the folder itself of a flat one.
    std::optional<URL> resourceURL() const { return resourceURL_; }
    // The executable: CFBundleExecutable (else the bundle's name) in `Contents/MacOS`, or in
    // the folder of a flat bundle; for the main bundle the running file. nullopt when absent.
    std::optional<URL> executableURL() const;
    // `Contents/PlugIns` of a deep bundle.
    std::optional<URL> builtInPlugInsURL() const;

    std::optional<std::string> bundleIdentifier() const;
    // Info.plist's top dictionary; empty when the file is missing or unreadable.
    const PlistDictionary& infoDictionary() const { return info_; }
    std::optional<PropertyList> objectForInfoDictionaryKey(const std::string& key) const;

    // Looks for `name.extension` (just `name` when the extension is empty) in the resource
    // folder's `subdirectory`, then in the preferred localizations' `.lproj` folders and the
    // development localization's. An empty name takes the first file, by name, with the
    // extension.
    std::optional<URL> urlForResource(std::string_view name, std::string_view extension,
                                      std::string_view subdirectory = {}) const;
    // Every resource with the extension in `subdirectory` (and the localized folders), sorted.
    std::vector<URL> urlsForResources(std::string_view extension,
                                      std::string_view subdirectory = {}) const;

    // The `<language>.lproj` folders of the resource folder, by name ("Base" excluded).
    std::vector<std::string> localizations() const;
    // CFBundleDevelopmentRegion, else "en".
    std::string developmentLocalization() const;
    // The bundle's localizations that serve the user's languages (StringsTable's choice:
    // "AppleLanguages", else LANGUAGE, LC_ALL, LC_MESSAGES, LANG), best first; the
    // development localization when none does. Never empty.
    std::vector<std::string> preferredLocalizations() const;

    // The text of `key` in the strings table `table` ("Localizable" when empty) of the
    // preferred localizations, then the development one; `value` when the key is not found,
    // or the key itself when `value` is empty too.
    std::string localizedString(std::string_view key, std::string_view value = {},
                                std::string_view table = {}) const;

    struct Token {};  // lets make_shared reach the constructor
    Bundle(Token, URL bundleURL, std::optional<URL> executable);

private:
    std::vector<std::string> resourceFolders(std::string_view subdirectory) const;

    URL bundleURL_;
    std::optional<URL> resourceURL_;
    std::optional<URL> runningExecutable_;
    bool deep_ = false;
    PlistDictionary info_;
    std::vector<std::string> localizations_;
};

}  // namespace sys
