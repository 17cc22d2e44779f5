#pragma once

#include <string>
#include <string_view>

#include "Lumeno/FileRotationDelegate.h"

namespace lumeno {

// Writes what the rotating file output did to standard output, one line each, in the debug
// form of a text (quoted; quotes, apostrophes, backslashes, NUL, tab, CR and LF escaped).
class SampleFileRotationDelegate final : public FileRotationDelegate {
public:
    void didArchiveFileURL(const sys::URL& fileURL, const sys::URL& toFileURL) override;
    void didRemoveArchivedFileURL(const sys::URL& fileURL) override;

    // The debug form of `text`: "\"a \\\"b\\\"\"" for a "b".
    static std::string debugDescription(std::string_view text);
};

}  // namespace lumeno
