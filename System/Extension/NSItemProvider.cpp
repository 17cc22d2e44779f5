#include "System/Extension/NSItemProvider.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/UTType.h"

namespace sys {

namespace {

// The error a load answers with when the file cannot be handed over.
ErrorPtr unreadableFileError(const URL& url, int err) {
    long code = err == ENOENT || err == ENOTDIR ? NSFileReadNoSuchFileError
                : err == EACCES || err == EPERM ? NSFileReadNoPermissionError
                                                : NSFileReadUnknownError;
    std::string reason = err == ENOENT || err == ENOTDIR ? "because there is no such file"
                         : err == EACCES || err == EPERM
                             ? "because you don\u2019t have permission to view it"
                             : std::string("(") + std::strerror(err) + ")";
    return makeError(Error(NSCocoaErrorDomain, code,
                           {{NSLocalizedDescriptionKey, "The file \u201c" + url.lastPathComponent() +
                                                            "\u201d couldn\u2019t be opened " +
                                                            reason + "."},
                            {NSFilePathErrorKey, url.path()}}));
}

}  // namespace

NSItemProvider::NSItemProvider(URL url, std::vector<std::string> types)
    : url_(std::move(url)), types_(std::move(types)) {}

std::shared_ptr<NSItemProvider> NSItemProvider::contentsOf(const URL& fileURL) {
    std::vector<std::string> types;
    auto type = UTType::typeOfFile(fileURL);
    types.push_back(type.identifier());
    return std::shared_ptr<NSItemProvider>(new NSItemProvider(fileURL, std::move(types)));
}

bool NSItemProvider::hasItemConformingToTypeIdentifier(const std::string& typeIdentifier) const {
    auto wanted = UTType::type(typeIdentifier);
    for (const auto& id : types_) {
        if (id == typeIdentifier) return true;
        auto have = UTType::type(id);
        if (have && wanted && have->conforms(*wanted)) return true;
    }
    return false;
}

void NSItemProvider::loadInPlaceFileRepresentation(const std::string& typeIdentifier,
                                                   InPlaceFileHandler completionHandler) const {
    auto self = shared_from_this();
    DispatchQueue::global(QoS::userInitiated).async([self, typeIdentifier, completionHandler] {
        if (!self->hasItemConformingToTypeIdentifier(typeIdentifier)) {
            completionHandler(std::nullopt, false,
                              makeError(Error(NSItemProviderErrorDomain,
                                              NSItemProviderItemUnavailableError,
                                              {{NSLocalizedDescriptionKey,
                                                "Cannot load representation of type " +
                                                    typeIdentifier}})));
            return;
        }
        // The file is handed over where it lies; check that it can be opened at all so the
        // extension gets an error rather than a URL it cannot read.
        int fd = ::open(self->url_.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            completionHandler(std::nullopt, false, unreadableFileError(self->url_, errno));
            return;
        }
        ::close(fd);
        completionHandler(self->url_, true, nullptr);
    });
}

}  // namespace sys
