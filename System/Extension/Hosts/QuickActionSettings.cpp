/*
 * Turns the quick actions of a plug-ins folder and the known file-manager hosts into rows of
 * switches, and applies a switch through QuickActionRegistrations. rows() rescans the folder and
 * rereads the manifest at each call. setEnabled turns a thrown Error into a sentence in the user's
 * language, built from texts_. text() renders the same rows as indented lines.
 */
#include "System/Extension/Hosts/QuickActionSettings.h"

#include "System/Extension/Hosts/FileManagerHosts.h"
#include "System/Extension/Hosts/QuickActionRegistrations.h"
#include "System/Foundation/Bundle.h"
#include "System/Foundation/Error.h"

namespace sys {

QuickActionSettings::QuickActionSettings(std::string plugInsFolder,
                                         std::vector<std::shared_ptr<const FileManagerHost>> hosts)
    : plugInsFolder_(std::move(plugInsFolder)), hosts_(std::move(hosts)), texts_(plugInsFolder_) {}

QuickActionSettings::QuickActionSettings()
    : QuickActionSettings(Bundle::main().builtInPlugInsURL() ? Bundle::main().builtInPlugInsURL()->path() : "",
                          FileManagerHosts::all()) {}

std::vector<QuickActionSettings::Row> QuickActionSettings::rows() const {
    std::vector<Row> rows;
    for (auto& action : QuickAction::inPlugInsFolder(plugInsFolder_)) {
        Row row{std::move(action), {}};
        for (const auto& host : hosts_) {
            bool on = false;
            try {
                // Each call takes the manifest lock and reads the whole file again, so N actions
                // and M hosts mean N×M reads.
                on = QuickActionRegistrations::isInstalled(row.action, *host);
            } catch (const Error&) {
                // A damaged list shows every switch off; turning one reports the damage.
            }
            // A switch is shown for a host that is on the machine, and also for one that still
            // holds our registration after the file manager is gone, so that registration can be
            // turned off.
            if (on || host->isPresent()) row.switches.push_back({host, on});
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<std::string> QuickActionSettings::setEnabled(const QuickAction& action, const FileManagerHost& host,
                                                           bool on) const {
    try {
        if (on) QuickActionRegistrations::install(action, host);
        else QuickActionRegistrations::remove(action, host);
    } catch (const Error& error) {
        const auto name = displayName(host);
        // E.g. "The quick action "Copy" could not be added to Nemo.", followed by a space and the
        // description of the error.
        return (on ? texts_.text("quickActionsCouldNotAdd", "The quick action \"%@\" could not be added to %@.",
                                 {action.title, name})
                   : texts_.text("quickActionsCouldNotRemove", "The quick action \"%@\" could not be removed from %@.",
                                 {action.title, name})) +
               " " + texts_.describe(error);
    }
    return std::nullopt;
}

std::string QuickActionSettings::displayName(const FileManagerHost& host) const {
    // The translated name is looked up under "fileManager." plus the identifier; the host's own
    // display name is the fallback.
    return texts_.text("fileManager." + host.identifier(), host.displayName());
}

std::string QuickActionSettings::noFileManagerText() const {
    std::string names;
    // The names are joined with commas in hosts_ order, e.g. "Files (Nautilus), Nemo".
    for (const auto& host : hosts_) names += (names.empty() ? "" : ", ") + displayName(*host);
    return texts_.text("quickActionsNoFileManager", "No file manager that offers quick actions was found.") + " " +
           texts_.text("quickActionsSupported", "Quick actions work in these file managers: %@.", {names});
}

std::string QuickActionSettings::stateFolder() {
    const auto manifest = QuickActionRegistrations::manifestPath();
    // Everything before the last slash of the manifest path.
    return manifest.substr(0, manifest.rfind('/'));
}

std::string QuickActionSettings::text() const {
    std::string text = texts_.text("quickActionsTitle", "Quick Actions") + "\n";
    const auto list = rows();
    // An empty plug-ins folder gives the title line and a single "none installed" line.
    if (list.empty()) return text + "  " + texts_.text("quickActionsNoneInstalled", "No quick actions are installed.") + "\n";
    for (const auto& row : list) {
        text += "  " + row.action.title + "\n";
        // An action with no switches gets the no-file-manager sentence in place of switch lines.
        if (row.switches.empty()) text += "    " + noFileManagerText() + "\n";
        for (const auto& toggle : row.switches)
            text += std::string("    [") + (toggle.on ? "on" : "off") + "] " + displayName(*toggle.host) + " (" +
                    toggle.host->identifier() + ")\n";
    }
    return text;
}

}  // namespace sys
