#pragma once

#include <string>

namespace sys {

// Opens one of our own loadable modules (libCorvaleImageCodecs.so, libCorvaleMedia.so) and
// returns its entry point, or null with `problem` saying why. The module is looked for in the
// frameworks folder of the running bundle (an application's Contents/Frameworks, which its
// plug-ins share), then in an installed application's for a tool in <prefix>/bin, and last at
// `builtPath`, where the build put it (may be null). A module is never unloaded.
void* openBundledModule(const char* fileName, const char* entryName, const char* builtPath,
                        std::string& problem);

}  // namespace sys
