#include "Lumeno/AppLog.h"

#include <cstdio>

namespace lumeno {

// Until the log manager joins the application, its lines go to standard output alone.
void logInfo(const std::string& message) {
    std::printf("%s\n", message.c_str());
    std::fflush(stdout);
}

}  // namespace lumeno
