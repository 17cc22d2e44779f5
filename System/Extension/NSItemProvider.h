#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "System/Foundation/Error.h"
#include "System/Foundation/NSProgress.h"
#include "System/Foundation/URL.h"

namespace sys {

inline constexpr const char* NSItemProviderErrorDomain = "NSItemProviderErrorDomain";
inline constexpr long NSItemProviderItemUnavailableError = -1000;

// Offers one item (here: a file) to the extension in the representations its content type
// allows. Loads answer on a queue of the provider's, never on the caller's thread.
class NSItemProvider : public std::enable_shared_from_this<NSItemProvider> {
public:
    using InPlaceFileHandler =
        std::function<void(std::optional<URL> url, bool openedInPlace, ErrorPtr error)>;
    using FileHandler = std::function<void(std::optional<URL> url, ErrorPtr error)>;

    // A provider for the file at the URL; its types come from the file's content type (from
    // its extension when the file cannot be read). The file need not exist: a load then fails.
    static std::shared_ptr<NSItemProvider> contentsOf(const URL& fileURL);
    // A provider that offers nothing: no registered type, every load fails.
    static std::shared_ptr<NSItemProvider> empty();

    const std::vector<std::string>& registeredTypeIdentifiers() const { return types_; }
    // True when a registered type is, or conforms to, the given type.
    bool hasItemConformingToTypeIdentifier(const std::string& typeIdentifier) const;
    const URL& fileURL() const { return url_; }

    // Hands over the file itself when the provider has a type conforming to typeIdentifier
    // and the file can be read; otherwise an error. The handler runs once, on a global queue.
    void loadInPlaceFileRepresentation(const std::string& typeIdentifier,
                                       InPlaceFileHandler completionHandler) const;

    // Copies the file into a temporary folder of its own and hands the copy's URL (same
    // last path component) to the handler, on a global queue; the copy is deleted when the
    // handler returns, so a caller that keeps it copies or moves it there. Fails, with an
    // error and no URL, when no registered type conforms or the file cannot be read. The
    // returned progress counts the bytes copied.
    std::shared_ptr<NSProgress> loadFileRepresentation(const std::string& typeIdentifier,
                                                       FileHandler completionHandler) const;

private:
    NSItemProvider(URL url, std::vector<std::string> types);
    URL url_;
    std::vector<std::string> types_;
};

using NSItemProviderPtr = std::shared_ptr<NSItemProvider>;

}  // namespace sys
