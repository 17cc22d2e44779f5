/*
 * Sums item sizes with the file manager's enumerator, and formats the sum as a file-style byte
 * count.
 */
#include "CorvaleKit/foundation/FileManagerExt.h"

#include <cstdio>
#include <limits>

#include "CorvaleKit/foundation/URLExt.h"
#include "System/Foundation/ByteCountFormatter.h"
#include "System/Foundation/Error.h"

namespace corvale {

std::int64_t directorySize(const sys::FileManager& fileManager, const sys::URL& url) {
    std::int64_t total = 0;
    try {
        fileManager.enumerate(
            url, sys::DirectoryEnumerationOptions{},
            [&total](const sys::URL& item) {
                // An item whose attributes cannot be read adds nothing, but the walk goes on.
                auto facts = attributes(item);
                // A size beyond 64 signed bits is not a size this sum can hold.
                if (facts && facts->size <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                    total += static_cast<std::int64_t>(facts->size);
                }
                return true;
            },
            [](const sys::URL&, const sys::Error& error) {
                std::printf("%s\n", error.localizedDescription().c_str());
                std::fflush(stdout);
                // Returning false stops the enumeration, so the sum gathered so far is what
                // directorySize returns. The flush puts the message out before the caller goes on.
                return false;
            });
    } catch (const sys::Error&) {
        // A thrown error answers 0 and discards any partial sum.
        return 0;
    }
    return total;
}

std::string directorySizeString(const sys::FileManager& fileManager, const sys::URL& url) {
    return sys::ByteCountFormatter::string(directorySize(fileManager, url),
                                           sys::ByteCountFormatter::CountStyle::file);
}

}  // namespace corvale
