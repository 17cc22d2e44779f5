#include "Lumeno/SampleFileRotationDelegate.h"

#include <cstdio>

#include "CorvaleKit/foundation/StringEscapeExt.h"

namespace lumeno {

namespace {

// One fwrite per line, so lines written from other threads never cut into it.
void printLine(const std::string& text) {
    std::string line = text + '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

std::string SampleFileRotationDelegate::debugDescription(std::string_view text) {
    // The kit's C-style escapes are the platform's debug form of a text.
    return "\"" + corvale::escapeChars1(text) + "\"";
}

void SampleFileRotationDelegate::didArchiveFileURL(const sys::URL& fileURL, const sys::URL& toFileURL) {
    printLine(debugDescription("didArchiveFileURL: " + fileURL.absoluteString() +
                               ", toFileURL: " + toFileURL.absoluteString()));
}

void SampleFileRotationDelegate::didRemoveArchivedFileURL(const sys::URL& fileURL) {
    printLine(debugDescription("didRemoveArchivedFileURL: " + fileURL.absoluteString()));
}

}  // namespace lumeno
