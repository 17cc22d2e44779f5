#pragma once

#include <map>
#include <string>
#include <vector>

namespace sys {

// A quick action as a file manager shows it: an extension bundle (*.appex) of an application's
// plug-ins folder, started with the selected files as arguments. Value type.
struct QuickAction {
    std::string identifier;              // the extension's bundle identifier
    std::string title;                   // the menu label, in the user's language
    std::string executable;              // absolute path of the extension's program
    std::vector<std::string> mimeTypes;  // what it is offered for ("image/*"); empty: any file
    std::string defaultTitle;            // the label of Info.plist itself; empty: `title`
    // The menu label in each language the bundle is translated into ("de" -> "Bilder kopieren"),
    // from the InfoPlist.strings of its .lproj folders; the development language included.
    std::map<std::string, std::string> localizedTitles;

    // The label for languages without a translation of their own.
    const std::string& untranslatedTitle() const { return defaultTitle.empty() ? title : defaultTitle; }

    // The actions of the extension bundles in `plugInsFolder`, ordered by title; bundles
    // without an identifier or an executable are passed over. Empty when the folder is missing.
    static std::vector<QuickAction> inPlugInsFolder(const std::string& plugInsFolder);
};

}  // namespace sys
