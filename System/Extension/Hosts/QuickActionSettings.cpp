#include "System/Extension/Hosts/QuickActionSettings.h"

#include "System/Extension/Hosts/FileManagerHosts.h"
#include "System/Extension/Hosts/QuickActionRegistrations.h"
#include "System/Foundation/Bundle.h"
#include "System/Foundation/Error.h"

namespace sys {

QuickActionSettings::QuickActionSettings(std::string plugInsFolder,
                                         std::vector<std::shared_ptr<const FileManagerHost>> hosts)
    : plugInsFolder_(std::move(plugInsFolder)), hosts_(std::move(hosts)) {}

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
                on = QuickActionRegistrations::isInstalled(row.action, *host);
            } catch (const Error&) {
                // A damaged list shows every switch off; turning one reports the damage.
            }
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
        return (on ? "The quick action \"" + action.title + "\" could not be added to " + host.displayName()
                   : "The quick action \"" + action.title + "\" could not be removed from " + host.displayName()) +
               ". " + error.localizedDescription();
    }
    return std::nullopt;
}

std::string QuickActionSettings::text() const {
    std::string text = "Quick Actions\n";
    const auto list = rows();
    if (list.empty()) return text + "  No quick actions are installed.\n";
    for (const auto& row : list) {
        text += "  " + row.action.title + "\n";
        if (row.switches.empty()) text += "    No file manager that offers quick actions was found.\n";
        for (const auto& toggle : row.switches)
            text += std::string("    [") + (toggle.on ? "on" : "off") + "] " + toggle.host->displayName() + " (" +
                    toggle.host->identifier() + ")\n";
    }
    return text;
}

}  // namespace sys
