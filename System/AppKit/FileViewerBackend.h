#pragma once

#include <vector>

#include "System/Foundation/URL.h"

namespace sys {

// The seam between the workspace and the desktop's file manager. URLs are file URLs of
// items that exist. Calls return within a short time-out.
class FileViewerBackend {
public:
    virtual ~FileViewerBackend() = default;

    // Shows the items selected in their folders; false when no file manager took the request
    // (the workspace then opens the folders instead).
    virtual bool showItems(const std::vector<URL>& items) = 0;
    // Shows the folders themselves; false as above.
    virtual bool showFolders(const std::vector<URL>& folders) = 0;
};

}  // namespace sys
