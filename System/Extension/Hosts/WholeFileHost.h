#pragma once

#include <functional>
#include <string>
#include <vector>

#include "System/Extension/Hosts/FileManagerHost.h"

namespace sys {

// A file manager that takes each quick action as a file of its own in a folder of the user's
// (a script, an action file, a service menu). Installing writes that file whole; a file of the
// same name that is not ours is never replaced. Removing deletes it only while it still holds
// what we wrote.
class WholeFileHost : public FileManagerHost {
public:
    struct Layout {
        std::function<std::string(const QuickAction&)> path;      // where the file goes
        std::function<std::string(const QuickAction&)> contents;  // what it holds
        unsigned mode = 0644;
    };

    WholeFileHost(std::string identifier, std::string displayName, std::vector<std::string> programs,
                  std::vector<std::string> dataFolders, Layout layout);

    Registration install(const QuickAction& action) const override;
    void remove(const Registration& registration) const override;

private:
    Layout layout_;
};

}  // namespace sys
