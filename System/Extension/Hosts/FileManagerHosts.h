#pragma once

#include <memory>
#include <string>
#include <vector>

#include "System/Extension/Hosts/FileManagerHost.h"

namespace sys {

// The file managers we register quick actions with, each with its own way of taking them:
// Nautilus and Caja run scripts from a folder, Nemo reads action files, Dolphin service menus
// and Thunar one shared file of custom actions. Every registration starts the action's
// program with "--" and the selected files as separate arguments; no shell ever reads a name.
class FileManagerHosts {
public:
    static const std::vector<std::shared_ptr<const FileManagerHost>>& all();
    static std::shared_ptr<const FileManagerHost> withIdentifier(const std::string& identifier);
};

}  // namespace sys
