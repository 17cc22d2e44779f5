#pragma once

#include <string>

namespace sys {

// The folder of the running executable, where its bundle and helpers are found from; empty
// when it cannot be read.
std::string runningExecutableFolder();

}  // namespace sys
