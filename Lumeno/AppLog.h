#pragma once

#include <string>

namespace lumeno {

// A line at level info in the application's log.
void logInfo(const std::string& message);

}  // namespace lumeno
