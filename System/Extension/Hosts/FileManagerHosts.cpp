#include "System/Extension/Hosts/FileManagerHosts.h"

#include <algorithm>

#include "System/Extension/Hosts/ThunarHost.h"
#include "System/Extension/Hosts/WholeFileHost.h"
#include "System/Extension/Hosts/detail/CommandQuoting.h"
#include "System/Foundation/FileSupport.h"

namespace sys {

namespace {

using detail::execQuoted;
using detail::keyFileEscaped;
using detail::plainLabel;
using detail::shellQuoted;
using detail::withoutPlaceholders;

std::string mimeList(const QuickAction& action) {
    if (action.mimeTypes.empty()) return "all/allfiles;";
    std::string list;
    for (const auto& type : action.mimeTypes) list += type + ";";
    return list;
}

// Nautilus and Caja run the script with the selection as its arguments (names relative to
// the folder the script runs in, or URIs outside local folders). The variables they also set
// are separated by newlines, which a file name may hold, so the script takes "$@".
std::string script(const QuickAction& action, const std::string& manager) {
    return "#!/bin/sh\n"
           "# " + plainLabel(action.title) + ": the quick action " + plainLabel(action.identifier) + " for " + manager +
           ".\n# Turning it off in the quick-action settings removes this file.\n"
           "exec " + shellQuoted(action.executable) + " -- \"$@\"\n";
}

// "Name[de]=Bilder kopieren" lines: the key in each language the action is translated into;
// the plain key holds the default label.
std::string translatedKeys(const std::string& key, const QuickAction& action) {
    std::string lines;
    for (const auto& [language, title] : action.localizedTitles)
        if (title != action.untranslatedTitle()) lines += key + "[" + language + "]=" + keyFileEscaped(plainLabel(title)) + "\n";
    return lines;
}

// Nemo puts each URI of %U in the quotes Quote= names, escaping what they need; a URI has no
// blank or newline of its own, so a name arrives whole however a version splits the line.
std::string nemoAction(const QuickAction& action) {
    return "[Nemo Action]\n"
           "Active=true\n"
           "Name=" + keyFileEscaped(plainLabel(action.untranslatedTitle())) + "\n" + translatedKeys("Name", action) +
           "Comment=" + keyFileEscaped(plainLabel(action.untranslatedTitle())) + "\n" + translatedKeys("Comment", action) +
           "Exec=" + execQuoted(withoutPlaceholders(action.executable)) + " -- %U\n"
           "Icon-Name=edit-copy\n"
           "Selection=notnone\n"
           "Mimetypes=" + mimeList(action) + "\n"
           "Quote=double\n";
}

// A service menu in the folder KDE's file managers read since Frameworks 5.85; it must be
// executable to be trusted.
std::string dolphinServiceMenu(const QuickAction& action) {
    return "[Desktop Entry]\n"
           "Type=Service\n"
           "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
           "MimeType=" + mimeList(action) + "\n"
           "Actions=runQuickAction;\n"
           "X-KDE-Priority=TopLevel\n"
           "\n"
           "[Desktop Action runQuickAction]\n"
           "Name=" + keyFileEscaped(plainLabel(action.untranslatedTitle())) + "\n" + translatedKeys("Name", action) +
           "Icon=edit-copy\n"
           "Exec=" + execQuoted(withoutPlaceholders(action.executable)) + " -- %F\n";
}

std::shared_ptr<const FileManagerHost> scriptHost(std::string identifier, std::string name, std::string program,
                                                  std::function<std::string()> folder) {
    WholeFileHost::Layout layout;
    layout.path = [folder](const QuickAction& action) { return folder() + "/" + plainLabel(action.title); };
    layout.contents = [name](const QuickAction& action) { return script(action, name); };
    layout.mode = 0755;
    return std::make_shared<WholeFileHost>(std::move(identifier), name, std::vector<std::string>{program},
                                           std::vector<std::string>{program}, std::move(layout));
}

// A file of its own per action, named after the action's identifier, in a folder of the
// user's data.
std::shared_ptr<const FileManagerHost> actionFileHost(std::string identifier, std::string name, std::string folder,
                                                      std::string extension,
                                                      std::function<std::string(const QuickAction&)> contents,
                                                      unsigned mode) {
    WholeFileHost::Layout layout;
    layout.path = [folder, extension](const QuickAction& action) {
        return xdgDataHome() + "/" + folder + "/" + plainLabel(action.identifier) + extension;
    };
    layout.contents = std::move(contents);
    layout.mode = mode;
    const std::vector<std::string> program{identifier};
    return std::make_shared<WholeFileHost>(std::move(identifier), std::move(name), program, program, std::move(layout));
}

}  // namespace

const std::vector<std::shared_ptr<const FileManagerHost>>& FileManagerHosts::all() {
    static const std::vector<std::shared_ptr<const FileManagerHost>> hosts = [] {
        std::vector<std::shared_ptr<const FileManagerHost>> list;
        list.push_back(scriptHost("nautilus", "Files (Nautilus)", "nautilus",
                                  [] { return xdgDataHome() + "/nautilus/scripts"; }));
        list.push_back(actionFileHost("nemo", "Nemo", "nemo/actions", ".nemo_action", nemoAction, 0644));
        list.push_back(
            actionFileHost("dolphin", "Dolphin", "kio/servicemenus", ".desktop", dolphinServiceMenu, 0755));
        list.push_back(std::make_shared<ThunarHost>());
        list.push_back(scriptHost("caja", "Caja", "caja", [] { return xdgConfigHome() + "/caja/scripts"; }));
        return list;
    }();
    return hosts;
}

std::shared_ptr<const FileManagerHost> FileManagerHosts::withIdentifier(const std::string& identifier) {
    const auto& hosts = all();
    auto it = std::find_if(hosts.begin(), hosts.end(), [&](const auto& host) { return host->identifier() == identifier; });
    return it == hosts.end() ? nullptr : *it;
}

}  // namespace sys
