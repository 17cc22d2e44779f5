/*
 * Parses the command line of the quick-actions tool and drives QuickActionSettings. Options are
 * pulled out first, and the remaining words form the command. list prints the settings text, while
 * on and off call setEnabled for each matching action and host. A failed switch is reported and
 * sets the status without stopping the rest.
 */
#include "System/Extension/Hosts/Tools/QuickActionsTool.h"

#include "System/Extension/Hosts/FileManagerHosts.h"
#include "System/Extension/Hosts/QuickActionSettings.h"

namespace sys::tools {

namespace {

constexpr const char* kUsage =
    "usage: corvale-quick-actions [--plug-ins DIR] list\n"
    "       corvale-quick-actions [--plug-ins DIR] on|off MANAGER|all [ACTION-ID]\n"
    "MANAGER: nautilus, nemo, dolphin, thunar or caja\n";

// Returns 2, the usage-fault status, after printing the problem and the usage text.
int usage(std::ostream& err, const std::string& problem) {
    err << "corvale-quick-actions: " << problem << "\n" << kUsage;
    return 2;
}

}  // namespace

int runQuickActionsTool(const std::vector<std::string>& arguments, const std::string& defaultPlugIns,
                        std::ostream& out, std::ostream& err) {
    std::string plugIns = defaultPlugIns;
    std::vector<std::string> words;
    // Options may stand anywhere among the words, so "on --plug-ins /x nemo" leaves the words "on"
    // and "nemo".
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--plug-ins") {
            if (++i == arguments.size()) return usage(err, "--plug-ins needs a folder");
            plugIns = arguments[i];
        } else if (arguments[i] == "--help" || arguments[i] == "-h") {
            out << kUsage;
            return 0;
        } else {
            words.push_back(arguments[i]);
        }
    }
    if (words.empty()) return usage(err, "no command");
    const QuickActionSettings settings(plugIns, FileManagerHosts::all());
    if (words[0] == "list" && words.size() == 1) {
        out << settings.text();
        return 0;
    }
    if ((words[0] != "on" && words[0] != "off") || words.size() < 2 || words.size() > 3)
        return usage(err, "unknown command");
    const bool on = words[0] == "on";
    const bool every = words[1] == "all";
    // Anything but all must name a known file manager before any switch is changed.
    if (!every && !FileManagerHosts::withIdentifier(words[1]))
        return usage(err, "no file manager named \"" + words[1] + "\"");

    int status = 0;
    bool found = false;
    for (const auto& row : settings.rows()) {
        // With an id, only the matching row counts. If no row matches, found stays false and the
        // tool exits with 1.
        if (words.size() == 3 && row.action.identifier != words[2]) continue;
        found = true;
        std::vector<std::shared_ptr<const FileManagerHost>> hosts;
        if (every) {
            // all means every host this row shows a switch for.
            for (const auto& toggle : row.switches) hosts.push_back(toggle.host);
        } else {
            hosts.push_back(FileManagerHosts::withIdentifier(words[1]));
        }
        for (const auto& host : hosts) {
            // A returned message means that switch failed; the loop goes on with the other hosts
            // and rows.
            if (auto message = settings.setEnabled(row.action, *host, on)) {
                err << *message << "\n";
                status = 1;
            }
        }
    }
    // Also reached without an id when the folder holds no actions at all.
    if (!found) {
        err << "corvale-quick-actions: no quick action" << (words.size() == 3 ? " \"" + words[2] + "\"" : "")
            << " in \"" << plugIns << "\"\n";
        return 1;
    }
    return status;
}

}  // namespace sys::tools
