#pragma once

#include <string>

namespace sys {

// The name the desktop shows for this application: the main bundle's CFBundleDisplayName,
// else its CFBundleName, else the process name.
std::string applicationName();

}  // namespace sys
