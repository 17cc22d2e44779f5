#include "System/Extension/Hosts/QuickAction.h"

#include <algorithm>
#include <filesystem>

#include "System/Foundation/Bundle.h"
#include "System/Foundation/URL.h"

namespace sys {

namespace {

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
    if (auto label = stringAt(*values, "NSExtensionServiceFinderPreviewLabel"); label && !label->empty())
        action.title = *label;
    if (auto rule = stringAt(*values, "NSExtensionActivationRule")) {
        if (rule->find("\"public.image\"") != std::string::npos) action.mimeTypes = {"image/*"};
    }
}

}  // namespace

std::vector<QuickAction> QuickAction::inPlugInsFolder(const std::string& plugInsFolder) {
    std::vector<QuickAction> actions;
    std::error_code ec;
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
        for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
            if (!action.title.empty()) break;
            if (auto name = bundle->objectForInfoDictionaryKey(key))
                action.title = name->asString().value_or("");
        }
        readExtensionAttributes(*bundle, action);
        if (action.title.empty()) action.title = entry.path().stem().string();
        actions.push_back(std::move(action));
    }
    std::sort(actions.begin(), actions.end(),
              [](const QuickAction& a, const QuickAction& b) { return a.title < b.title; });
    return actions;
}

}  // namespace sys
