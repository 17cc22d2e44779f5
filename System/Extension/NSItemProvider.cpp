/*
 * Offers one file to an extension, either where it lies or as a private temporary copy, and
 * reports the outcome through a completion handler run on a user-initiated global queue. A
 * provider is built only through the two factories, so it always lives in a shared_ptr and the
 * loads can capture shared_from_this(). Each load first checks the requested type against the
 * registered types with hasItemConformingToTypeIdentifier. It then either opens the file once to
 * show it is readable or copies it byte by byte while filling the NSProgress it returned.
 */
#include "System/Extension/NSItemProvider.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/Container.h"
#include "System/Foundation/FileDescriptor.h"
#include "System/Foundation/FileManager.h"
#include "System/Foundation/FileSupport.h"
#include "System/Foundation/UTType.h"

namespace sys {

NSItemProvider::NSItemProvider(URL url, std::vector<std::string> types)
    : url_(std::move(url)), types_(std::move(types)) {}

// The provider registers exactly one type, the identifier of whatever content type UTType reports
// for the file.
std::shared_ptr<NSItemProvider> NSItemProvider::contentsOf(const URL& fileURL) {
    std::vector<std::string> types;
    auto type = UTType::typeOfFile(fileURL);
    types.push_back(type.identifier());
    return std::shared_ptr<NSItemProvider>(new NSItemProvider(fileURL, std::move(types)));
}

// An empty URL and no types make hasItemConformingToTypeIdentifier false for every identifier, so
// both loads report the unavailable error.
std::shared_ptr<NSItemProvider> NSItemProvider::empty() {
    return std::shared_ptr<NSItemProvider>(new NSItemProvider(URL(), {}));
}

namespace {

// The error loadFileRepresentation reports when no registered type matches the request.
ErrorPtr unavailable(const std::string& typeIdentifier) {
    return makeError(Error(NSItemProviderErrorDomain, NSItemProviderItemUnavailableError,
                           {{NSLocalizedDescriptionKey, "Cannot load representation of type " + typeIdentifier}}));
}

// A fresh folder only this process writes to, for one copy.
std::string makeCopyFolder() {
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder with owner-only
    // permissions, so each call yields a distinct folder.
    std::string pattern = NSTemporaryDirectory();
    // A slash is added only when the temporary directory lacks one, so the pattern never holds a
    // doubled or missing separator.
    if (pattern.empty() || pattern.back() != '/') pattern += '/';
    pattern += "corvale-item-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw fileError(errno, pattern, FileOperation::write);
    return pattern;
}

}  // namespace

bool NSItemProvider::hasItemConformingToTypeIdentifier(const std::string& typeIdentifier) const {
    auto wanted = UTType::type(typeIdentifier);
    for (const auto& id : types_) {
        // An exact string match is tried first, so an identifier that UTType::type cannot resolve
        // still matches itself.
        if (id == typeIdentifier) return true;
        auto have = UTType::type(id);
        // Both lookups may come back empty; conformance is asked only when both resolved, for
        // example a registered "public.png" against a requested "public.image".
        if (have && wanted && have->conforms(*wanted)) return true;
    }
    return false;
}

void NSItemProvider::loadInPlaceFileRepresentation(const std::string& typeIdentifier,
                                                   InPlaceFileHandler completionHandler) const {
    // Capturing the shared pointer keeps the provider alive until the queued block has run, even
    // if the caller drops its reference.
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

std::shared_ptr<NSProgress> NSItemProvider::loadFileRepresentation(const std::string& typeIdentifier,
                                                                   FileHandler completionHandler) const {
    // The progress is returned before the copy starts, with a total of zero until the file has
    // been examined.
    auto progress = NSProgress::discreteProgress(0);
    auto self = shared_from_this();
    DispatchQueue::global(QoS::userInitiated).async([self, typeIdentifier, completionHandler, progress] {
        if (self->types_.empty() || !self->hasItemConformingToTypeIdentifier(typeIdentifier)) {
            completionHandler(std::nullopt, unavailable(typeIdentifier));
            return;
        }
        const std::string source = self->url_.path();
        std::string folder;
        URL copy;
        try {
            auto from = FileDescriptor::open(source, O_RDONLY);
            if (!from) throw fileError(errno, source, FileOperation::read);
            struct stat st {};
            if (::fstat(from.get(), &st) != 0) throw fileError(errno, source, FileOperation::read);
            // Only regular files are copied: a folder fails with EISDIR and any other kind, such
            // as a device or pipe, fails with EINVAL.
            if (!S_ISREG(st.st_mode)) throw fileError(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, source, FileOperation::read);
            const auto size = static_cast<std::uint64_t>(st.st_size);
            // An empty file is done at once: one unit, complete when copied.
            progress->setTotalUnitCount(size > 0 ? static_cast<std::int64_t>(size) : 1);
            folder = makeCopyFolder();
            copy = URL::fileURLWithPath(folder + "/" + self->url_.lastPathComponent());
            // O_EXCL with a fresh folder means the copy is never written over an existing file;
            // mode 0600 keeps it private to the owner.
            auto to = FileDescriptor::open(copy.path(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (!to) throw fileError(errno, copy.path(), FileOperation::write);
            // The callback writes each running byte count into the progress, so completed units
            // track the bytes written against a total of st_size.
            copyFileContents(from.get(), to.get(), size, copy.path(), [&](std::uint64_t copied) {
                progress->setCompletedUnitCount(static_cast<std::int64_t>(copied));
            });
            if (size == 0) progress->setCompletedUnitCount(1);
        } catch (const Error& error) {
            // A failure before makeCopyFolder leaves folder empty and nothing to remove; otherwise
            // the partial copy and its folder go, and a failed removal is ignored so the handler
            // still gets the original error.
            if (!folder.empty()) {
                try {
                    FileManager::defaultManager().removeItem(URL::fileURLWithPath(folder, true));
                } catch (const Error&) {
                }
            }
            completionHandler(std::nullopt, makeError(error));
            return;
        }
        // The handler runs synchronously on this queue, so the removal below waits until it has
        // returned.
        completionHandler(copy, nullptr);
        // The copy was the handler's to take; what is left of it goes now.
        try {
            FileManager::defaultManager().removeItem(URL::fileURLWithPath(folder, true));
        } catch (const Error&) {
        }
    });
    return progress;
}

}  // namespace sys
