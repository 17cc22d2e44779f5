#pragma once

#include <string>

#include "System/Extension/Hosts/FileManagerHost.h"
#include "System/Extension/Hosts/QuickAction.h"

namespace sys {

// Which quick actions the current user has registered with which file manager. What each
// install left is kept in a manifest of ours ($XDG_DATA_HOME/corvale/quick-actions.json), so
// removal takes away exactly that, even after the application moved. Calls from several
// processes are serialised by a lock beside the manifest. Failures throw sys::Error with a
// sentence for the user and change nothing.
class QuickActionRegistrations {
public:
    static std::string manifestPath();

    static bool isInstalled(const QuickAction& action, const FileManagerHost& host);
    // Registers the action (again, when it already is: its program may have moved).
    static void install(const QuickAction& action, const FileManagerHost& host);
    // Takes the registration away; nothing to do when there is none.
    static void remove(const QuickAction& action, const FileManagerHost& host);
};

}  // namespace sys
