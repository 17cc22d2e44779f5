#include "Lumeno/SampleFileRotationDelegate.h"

#include <cstdio>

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
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                char escaped[16];
                std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

void SampleFileRotationDelegate::didArchiveFileURL(const sys::URL& fileURL, const sys::URL& toFileURL) {
    printLine(debugDescription("didArchiveFileURL: " + fileURL.absoluteString() +
                               ", toFileURL: " + toFileURL.absoluteString()));
}

void SampleFileRotationDelegate::didRemoveArchivedFileURL(const sys::URL& fileURL) {
    printLine(debugDescription("didRemoveArchivedFileURL: " + fileURL.absoluteString()));
}

}  // namespace lumeno
