#pragma once

#include "System/Extension/Hosts/FileManagerHost.h"

namespace sys {

// Thunar keeps every custom action of the user in one file, $XDG_CONFIG_HOME/Thunar/uca.xml.
// Ours joins it as one more <action> with an id of its own; the user's actions, comments and
// layout stay byte for byte. Without a file of the user's, Thunar reads the system's defaults,
// so a new file starts from them. A file that is not the custom-actions XML is never written.
class ThunarHost : public FileManagerHost {
public:
    ThunarHost();

    Registration install(const QuickAction& action) const override;
    void remove(const Registration& registration) const override;

    // The file of the current user.
    static std::string actionsFile();
    // The id of the action's entry ("unique-id").
    static std::string entryId(const QuickAction& action);
};

}  // namespace sys
