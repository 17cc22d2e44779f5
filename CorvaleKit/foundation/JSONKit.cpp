/*
 * Writes bytes to files and parses JSON from text, files and main-bundle resources. write rejects
 * non-file URLs before an atomic write. Both parse overloads turn any sys::Error from reading or
 * decoding into nullopt, so callers see only a value or nothing. parseFromBundle resolves the
 * resource and then takes the URL path.
 */
#include "CorvaleKit/foundation/JSONKit.h"

#include "System/Foundation/Bundle.h"
#include "System/Foundation/Error.h"

namespace corvale {

namespace {

// JSON files are read whole; a larger file is not a document this kit reads.
constexpr std::size_t kMaximumFileSize = 256 * 1024 * 1024;
constexpr long NSFileWriteUnsupportedSchemeError = 518;

}  // namespace

void JSONKit::write(const sys::Data& bytes, const sys::URL& fileURL) {
    if (!fileURL.isFileURL()) {
        // Thrown before any bytes are touched, so a non-file URL never reaches Data::write.
        throw sys::Error::withDescription(sys::NSCocoaErrorDomain, NSFileWriteUnsupportedSchemeError,
                                          "The file couldn\u2019t be saved because the location is not a file URL: " +
                                              fileURL.absoluteString());
    }
    bytes.write(fileURL, sys::Data::WritingOptions::atomic);
}

std::optional<sys::JSONValue> JSONKit::parse(std::string_view text) {
    try {
        return sys::JSONValue::fromData(sys::Data::fromString(text));
    } catch (const sys::Error&) {
        return std::nullopt;
    }
}

std::optional<sys::JSONValue> JSONKit::parse(const sys::URL& fromURL) {
    // Checked first so a non-file URL is never read; the size cap bounds how much a file read
    // loads.
    if (!fromURL.isFileURL()) return std::nullopt;
    try {
        return sys::JSONValue::fromData(sys::Data::contentsOf(fromURL, kMaximumFileSize));
    } catch (const sys::Error&) {
        return std::nullopt;
    }
}

std::optional<sys::JSONValue> JSONKit::parseFromBundle(const std::string& name) {
    const auto url = sys::Bundle::main().urlForResource(name, "json");
    // A missing resource gives nullopt without any read.
    if (!url) return std::nullopt;
    return parse(*url);
}

}  // namespace corvale
