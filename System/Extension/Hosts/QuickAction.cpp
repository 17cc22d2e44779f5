/*
 * Builds QuickAction values by scanning a plug-ins folder for .appex bundles and reading each
 * bundle's Info.plist and its InfoPlist.strings tables. For each bundle, inPlugInsFolder takes the
 * identifier and executable, then a title from the display name or bundle name; a non-empty
 * preview label overrides that title. readTranslatedTitles then fills in the label for each
 * language and switches the title to the user's preferred language. defaultTitle is captured
 * before that switch, so the untranslated label survives it.
 */
#include "System/Extension/Hosts/QuickAction.h"

#include <algorithm>
#include <filesystem>

#include "System/Foundation/Bundle.h"
#include "System/Foundation/StringsTable.h"
#include "System/Foundation/URL.h"

namespace sys {

namespace {

// Gives nullopt both when the key is absent and when asString yields nothing for its value.
std::optional<std::string> stringAt(const PlistDictionary& dictionary, const std::string& key) {
    auto it = dictionary.find(key);
    if (it == dictionary.end()) return std::nullopt;
    return it->second.asString();
}

// The menu label and the activation rule sit in NSExtension / NSExtensionAttributes.
void readExtensionAttributes(const Bundle& bundle, QuickAction& action) {
    auto extension = bundle.objectForInfoDictionaryKey("NSExtension");
    auto dictionary = extension ? extension->asDictionary() : std::nullopt;
    if (!dictionary) return;
    auto attributes = dictionary->find("NSExtensionAttributes");
    auto values = attributes == dictionary->end() ? std::nullopt : attributes->second.asDictionary();
    if (!values) return;
    // An empty preview label leaves the title already taken from the bundle name in place.
    if (auto label = stringAt(*values, "NSExtensionServiceFinderPreviewLabel"); label && !label->empty())
        action.title = *label;
    if (auto rule = stringAt(*values, "NSExtensionActivationRule")) {
        // Only the quoted text "public.image" anywhere in the rule narrows the action to images;
        // any other rule leaves mimeTypes empty, which means any file.
        if (rule->find("\"public.image\"") != std::string::npos) action.mimeTypes = {"image/*"};
    }
}

// The label keys in the order a bundle's Info.plist is read for them; a translation of any
// of them (InfoPlist.strings) stands in for it in that language.
constexpr const char* kLabelKeys[] = {"NSExtensionServiceFinderPreviewLabel", "CFBundleDisplayName", "CFBundleName"};

void readTranslatedTitles(const Bundle& bundle, QuickAction& action) {
    const auto resources = bundle.resourceURL();
    if (!resources) return;
    for (const auto& language : bundle.localizations()) {
        auto table = StringsTable::load(*resources, language, "InfoPlist");
        if (!table) continue;
        for (const char* key : kLabelKeys) {
            // Within one language, the first key of kLabelKeys with a non-empty translation wins;
            // e.g. a table holding only CFBundleName gives that.
            if (auto it = table->find(key); it != table->end() && !it->second.empty()) {
                action.localizedTitles[language] = it->second;
                break;
            }
        }
    }
    // try_emplace keeps a label that the development language's own strings table already gave;
    // only when there is none does the Info.plist title stand in for it.
    if (!action.title.empty()) action.localizedTitles.try_emplace(bundle.developmentLocalization(), action.title);
    for (const auto& language : bundle.preferredLocalizations()) {
        // The first preferred language that has a label sets the title; if none matches, the title
        // stays the Info.plist label.
        if (auto it = action.localizedTitles.find(language); it != action.localizedTitles.end()) {
            action.title = it->second;
            return;
        }
    }
}

}  // namespace

std::vector<QuickAction> QuickAction::inPlugInsFolder(const std::string& plugInsFolder) {
    std::vector<QuickAction> actions;
    std::error_code ec;
    // Passing ec makes a missing or unreadable folder yield an empty list instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(plugInsFolder, ec)) {
        if (entry.path().extension() != ".appex") continue;
        auto bundle = Bundle::at(URL::fileURLWithPath(entry.path().string(), true));
        if (!bundle) continue;
        auto identifier = bundle->bundleIdentifier();
        auto executable = bundle->executableURL();
        if (!identifier || identifier->empty() || !executable) continue;
        QuickAction action;
        action.identifier = *identifier;
        action.executable = executable->path();
        // Stops at the first key that gives a non-empty name; a value that is not a string gives
        // "" and the next key is tried.
        for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
            if (!action.title.empty()) break;
            if (auto name = bundle->objectForInfoDictionaryKey(key))
                action.title = name->asString().value_or("");
        }
        readExtensionAttributes(*bundle, action);
        // The last fallback is the bundle's file name without .appex, e.g. "Copy.appex" gives
        // "Copy".
        if (action.title.empty()) action.title = entry.path().stem().string();
        // Captured before readTranslatedTitles replaces the title, so untranslatedTitle() keeps
        // the Info.plist label.
        action.defaultTitle = action.title;
        readTranslatedTitles(*bundle, action);
        actions.push_back(std::move(action));
    }
    // Sorted by the title in the user's language with plain byte comparison, so uppercase titles
    // come before lowercase ones.
    std::sort(actions.begin(), actions.end(),
              [](const QuickAction& a, const QuickAction& b) { return a.title < b.title; });
    return actions;
}

}  // namespace sys
