#pragma once

#include <string>
#include <string_view>

#include "System/Foundation/URL.h"

namespace sys {

// The sandbox container's data folder of a bundle identifier:
// `$XDG_DATA_HOME/Containers/<id>/Data` (`~/.local/share/...` when XDG_DATA_HOME is unset
// or relative). Created on demand, owner-only (0700), with the folders an application
// expects inside (Documents, Library/Preferences, Library/Caches, Library/Application
// Support, tmp). Throws sys::Error (NSCocoaErrorDomain, NSFileWriteInvalidFileNameError)
// for an identifier that cannot be a folder name (empty, ".", "..", or holding "/").
URL containerDataURL(std::string_view bundleIdentifier);

// The path of that folder, making nothing: a process that only reads (a setting of a domain
// that has none) leaves no trace in the home. Throws as containerDataURL does.
std::string containerDataPath(std::string_view bundleIdentifier);

// The home of the running application: the main bundle's container data folder, or the
// user's real home when the main bundle has no identifier.
std::string NSHomeDirectory();

// The folder for temporary files ($TMPDIR when it is an absolute path, else /tmp), ending in
// "/".
std::string NSTemporaryDirectory();

}  // namespace sys
