#pragma once

#include <string>
#include <vector>

namespace sys {

// The running executable's path, and its folder, where its bundle and helpers are found from;
// empty when it cannot be read.
std::string runningExecutablePath();
std::string runningExecutableFolder();

// Where a file of the application bundle's Contents/<subfolder> ("Frameworks", "MacOS") is,
// seen from the running executable, most likely first: the application's own (its executable
// sits in Contents/MacOS), the application's from a plug-in's
// Contents/PlugIns/<name>.appex/Contents/MacOS, and an installed application's from a tool in
// <prefix>/bin. Empty when the executable cannot be read.
std::vector<std::string> bundledFileCandidates(const std::string& subfolder, const std::string& name);

}  // namespace sys
