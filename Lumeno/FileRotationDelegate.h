#pragma once

#include "System/Foundation/URL.h"

namespace lumeno {

// Told by the rotating file output about the files it archives and deletes. Called on the
// output's own queue, one call at a time.
class FileRotationDelegate {
public:
    virtual ~FileRotationDelegate() = default;
    virtual void didArchiveFileURL(const sys::URL& fileURL, const sys::URL& toFileURL) = 0;
    virtual void didRemoveArchivedFileURL(const sys::URL& fileURL) = 0;
};

}  // namespace lumeno
