#pragma once

#include <string>
#include <vector>

#include "System/Extension/Hosts/QuickAction.h"

namespace sys {

// One file manager that can offer quick actions, and how a quick action is registered with it
// for the current user. Installing and removing throw sys::Error with a sentence for the user
// and leave every file as it was when they fail.
class FileManagerHost {
public:
    // What an install left behind, kept so that removal takes away exactly that.
    struct Registration {
        std::string path;        // the file written or changed
        std::string contents;    // a file of our own: the bytes written
        std::string entryId;     // an entry of ours inside a file the user shares with others
        bool createdFile = false;  // that shared file did not exist before
        std::vector<std::string> createdFolders;  // folders made for it, outermost first
    };

    virtual ~FileManagerHost() = default;

    const std::string& identifier() const { return identifier_; }  // "nautilus"
    const std::string& displayName() const { return displayName_; }  // "Files (Nautilus)"

    // Whether the file manager is on this machine: one of its programs on PATH, or its data
    // folder in one of the system's data folders ($XDG_DATA_DIRS).
    bool isPresent() const;

    virtual Registration install(const QuickAction& action) const = 0;
    // Takes away what `registration` names; what the user changed since is left alone.
    virtual void remove(const Registration& registration) const = 0;

protected:
    FileManagerHost(std::string identifier, std::string displayName, std::vector<std::string> programs,
                    std::vector<std::string> dataFolders);

private:
    std::string identifier_;
    std::string displayName_;
    std::vector<std::string> programs_;
    std::vector<std::string> dataFolders_;
};

}  // namespace sys
