#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "System/Extension/Hosts/FileManagerHost.h"
#include "System/Extension/Hosts/QuickAction.h"
#include "System/Extension/Hosts/QuickActionTexts.h"

namespace sys {

// What the quick-action settings page shows and does, without the widgets: the quick actions
// of an application's plug-ins folder, each with a switch per file manager on the machine
// (and per one that still holds a registration of ours, so it can be turned off).
class QuickActionSettings {
public:
    struct Switch {
        std::shared_ptr<const FileManagerHost> host;
        bool on = false;
    };
    struct Row {
        QuickAction action;
        std::vector<Switch> switches;
    };

    explicit QuickActionSettings(std::string plugInsFolder,
                                 std::vector<std::shared_ptr<const FileManagerHost>> hosts);
    // The main bundle's plug-ins folder and every file manager we know.
    QuickActionSettings();

    // Read afresh at each call: another process may have turned a switch.
    std::vector<Row> rows() const;
    // Turns one switch. nullopt when done, else the sentence to show; nothing changed then.
    std::optional<std::string> setEnabled(const QuickAction& action, const FileManagerHost& host, bool on) const;

    // The page as lines of text, for a process without a display and for the logs.
    std::string text() const;

    // The texts of the page, in the user's language.
    const QuickActionTexts& texts() const { return texts_; }
    // A file manager's name as the user reads it ("Dateien (Nautilus)").
    std::string displayName(const FileManagerHost& host) const;
    // What to say when no file manager that takes quick actions is on the machine: that none
    // was found, and which ones would do.
    std::string noFileManagerText() const;
    // The folder whose files say which switches are on (its files are replaced, not written
    // in place, so watch the folder).
    static std::string stateFolder();

private:
    std::string plugInsFolder_;
    std::vector<std::shared_ptr<const FileManagerHost>> hosts_;
    QuickActionTexts texts_;
};

}  // namespace sys
