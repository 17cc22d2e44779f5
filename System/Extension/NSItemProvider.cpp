#include "System/Extension/NSItemProvider.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/FileSupport.h"
#include "System/Foundation/UTType.h"

namespace sys {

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
            completionHandler(std::nullopt, false,
                              makeError(fileError(errno, self->url_.path(), FileOperation::read)));
            return;
        }
        ::close(fd);
        completionHandler(self->url_, true, nullptr);
    });
}

}  // namespace sys
