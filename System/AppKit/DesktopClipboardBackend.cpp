#include "System/AppKit/DesktopClipboardBackend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <mutex>

#include "System/AppKit/DesktopClipboard.h"
#include "System/AppKit/NSPasteboardType.h"
#include "System/AppKit/ProcessLauncher.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/RunningExecutable.h"

namespace sys {

namespace {

// How long a writer waits for a new owner to take the selection (milliseconds); past it, the
// owner still serves once it is up.
constexpr int kOwnerStartBound = 5000;

void sayOnce(std::once_flag& once, const char* line) {
    std::call_once(once, [line] { std::fprintf(stderr, "%s\n", line); });
}

}  // namespace

DesktopClipboardBackend::DesktopClipboardBackend(std::string name, std::string display, std::filesystem::path helper,
                                                 std::optional<std::filesystem::path> storeRoot)
    : store_(storeRoot ? PasteboardStore(std::move(name), *storeRoot) : PasteboardStore(std::move(name))),
      display_(std::move(display)),
      helper_(std::move(helper)),
      storeRoot_(std::move(storeRoot)) {}

std::optional<std::filesystem::path> DesktopClipboardBackend::findHelper() {
    // Beside the running executable, then where the application bundle keeps it.
    std::vector<std::string> candidates;
    if (const std::string folder = runningExecutableFolder(); !folder.empty())
        candidates.push_back(folder + "/" + DesktopClipboard::helperName);
    for (auto& candidate : bundledFileCandidates("MacOS", DesktopClipboard::helperName))
        candidates.push_back(std::move(candidate));
#ifdef CORVALE_CLIPBOARD_HELPER_PATH
    candidates.push_back(CORVALE_CLIPBOARD_HELPER_PATH);
#endif
    for (const auto& candidate : candidates)
        if (::access(candidate.c_str(), X_OK) == 0) return std::filesystem::path(candidate).lexically_normal();
    return std::nullopt;
}

std::shared_ptr<PasteboardBackend> DesktopClipboardBackend::forSession(const std::string& name, const char* display,
                                                                       const char* waylandDisplay) {
    if (!display || !*display) {
        if (waylandDisplay && *waylandDisplay) {
            // Debian's Wayland protocols offer no data-control protocol to build on.
            static std::once_flag once;
            sayOnce(once, "Pasteboard: this Wayland session has no X11 clipboard (XWayland); the pasteboard stays "
                          "private to Lumeno's programs.");
        }
        return nullptr;
    }
    auto helper = findHelper();
    if (!helper) {
        static std::once_flag once;
        sayOnce(once, "Pasteboard: corvale-clipboard is missing; the pasteboard stays private to Lumeno's programs.");
        return nullptr;
    }
    return std::make_shared<DesktopClipboardBackend>(name, display, *helper);
}

std::filesystem::path DesktopClipboardBackend::lockPath() const {
    return DesktopClipboard::ownerLockPath(storeRoot_ ? *storeRoot_ : PasteboardStore::defaultRoot(), display_);
}

std::optional<std::string> DesktopClipboardBackend::helperOutput(const std::vector<std::string>& arguments) const {
    ProcessLaunch launch;
    launch.arguments = {helper_.string()};
    launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
    launch.environment = {{"DISPLAY", display_}};
    return ProcessLauncher::output(launch);
}

void DesktopClipboardBackend::startOwner(bool waitForWriter) const {
    const auto path = lockPath();
    FileDescriptor lock = DesktopClipboard::takeOwnerLock(path);
    if (!lock) return;  // an owner runs (it follows the store), or the folder is not ours
    // The owner answers on this socket when it holds the selection (or closes it on failure),
    // so what we wrote is on the desktop when this process goes on, even if it ends right away.
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    FileDescriptor ours(ends[0]), theirs(ends[1]);
    ProcessLaunch launch;
    launch.arguments = {helper_.string(), "serve", "--pasteboard", store_.name(), "--store",
                        (storeRoot_ ? *storeRoot_ : PasteboardStore::defaultRoot()).string(), "--lock-fd", "3",
                        "--writer-fd", "4"};
    if (waitForWriter) launch.arguments.push_back("--wait-for-writer");
    launch.environment = {{"DISPLAY", display_}};
    launch.detached = true;
    launch.silent = true;
    launch.descriptors = {lock.get(), theirs.get()};
    // The child holds the lock from here on; ours goes when `lock` closes.
    if (!ProcessLauncher::launch(launch)) return;
    theirs.reset();
    owner_ = std::move(ours);
    if (waitForWriter) return;
    pollfd wait{owner_.get(), POLLIN, 0};
    while (::poll(&wait, 1, kOwnerStartBound) < 0 && errno == EINTR) {
    }
    char answer = 0;
    if (wait.revents && ::recv(owner_.get(), &answer, 1, MSG_DONTWAIT) != 1) owner_.reset();
}

bool DesktopClipboardBackend::askOwner() const {
    // An answer that came after we stopped waiting for it is not this one's.
    char stale[64];
    ssize_t n = 0;
    while ((n = ::recv(owner_.get(), stale, sizeof stale, MSG_DONTWAIT)) > 0) {
    }
    if (n == 0) return false;
    const char ask = '1';
    if (::send(owner_.get(), &ask, 1, MSG_NOSIGNAL) != 1) return false;
    pollfd wait{owner_.get(), POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&wait, 1, kOwnerStartBound)) < 0 && errno == EINTR) {
    }
    // Slow, not gone: it serves once it can, and holds the lock meanwhile.
    if (ready == 0) return true;
    char answer = 0;
    return ::recv(owner_.get(), &answer, 1, MSG_DONTWAIT) == 1;
}

void DesktopClipboardBackend::announce() const {
    std::lock_guard lock(ownerMutex_);
    if (owner_ && askOwner()) return;
    owner_.reset();
    // An owner another process started serves us as well, and says when it has our write.
    owner_ = DesktopClipboard::connectToOwner(lockPath());
    if (owner_ && askOwner()) return;
    owner_.reset();
    startOwner(false);
}

FileDescriptor DesktopClipboardBackend::prepareForWriting() {
    // The owner watches the store's folder from its start, before our first write makes it.
    FileDescriptor folder = store_.prepareFolder();
    auto start = [](const DesktopClipboardBackend& backend) {
        std::lock_guard lock(backend.ownerMutex_);
        if (!backend.owner_) backend.startOwner(true);
    };
    // Started on a worker, so the writer goes on to its files meanwhile; a write that comes
    // first waits for it on the owner's mutex, or starts an owner itself.
    if (auto self = weak_from_this().lock())
        DispatchQueue::global(QoS::userInitiated).async([self, start] { start(*self); });
    else
        start(*this);
    return folder;
}

std::optional<std::vector<std::string>> DesktopClipboardBackend::foreignMimeTypes() const {
    if (DesktopClipboard::ownerRunning(lockPath())) return std::nullopt;
    auto listed = helperOutput({"types"});
    if (!listed || listed->empty()) return std::nullopt;
    std::vector<std::string> mimes;
    std::size_t start = 0;
    while (start < listed->size()) {
        auto end = listed->find('\n', start);
        if (end == std::string::npos) end = listed->size();
        if (end > start) mimes.push_back(listed->substr(start, end - start));
        start = end + 1;
    }
    for (const auto& mime : mimes)
        if (mime == DesktopClipboard::ownerMime) return std::nullopt;  // an owner of ours, just ending
    if (mimes.empty()) return std::nullopt;
    // The desktop changed without us: the change count moves on once for it.
    const int count = store_.changeCount();
    if (!DesktopClipboard::isForeign(store_.itemTypes()))
        const_cast<PasteboardStore&>(store_).replaceIfUnchanged(count, {DesktopClipboard::foreignMarker()});
    return mimes;
}

int DesktopClipboardBackend::changeCount() const { return store_.changeCount(); }

std::vector<std::vector<std::string>> DesktopClipboardBackend::itemTypes() const {
    auto mimes = foreignMimeTypes();
    if (!mimes) {
        auto types = store_.itemTypes();
        return DesktopClipboard::isForeign(types) ? std::vector<std::vector<std::string>>{} : types;
    }
    std::vector<std::string> types;
    for (const auto& mime : *mimes) {
        auto type = DesktopClipboard::pasteboardType(mime);
        if (!type) continue;
        bool seen = false;
        for (const auto& known : types) seen = seen || known == *type;
        if (!seen) types.push_back(*type);
    }
    if (types.empty()) return {};
    return {types};
}

PasteboardContents DesktopClipboardBackend::contents() const {
    auto mimes = foreignMimeTypes();
    if (!mimes) {
        auto contents = store_.contents();
        std::vector<std::vector<std::string>> types;
        for (const auto& item : contents.items) types.push_back(item.types());
        if (DesktopClipboard::isForeign(types)) contents.items.clear();
        return contents;
    }
    PasteboardContents contents;
    contents.changeCount = store_.changeCount();
    std::vector<NSPasteboardItem::Entry> entries;
    for (const auto& mime : *mimes) {
        auto type = DesktopClipboard::pasteboardType(mime);
        if (!type) continue;
        bool seen = false;
        for (const auto& entry : entries) seen = seen || entry.type == *type;
        if (seen) continue;
        // Fetched from the desktop only when asked for.
        auto self = this;
        entries.push_back({*type, PasteboardData::produced([self, mime](const PasteboardData::Writer& write) {
                               auto bytes = self->helperOutput({"read", mime});
                               if (bytes) write(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
                           })});
    }
    if (!entries.empty()) contents.items.emplace_back(std::move(entries));
    return contents;
}

std::optional<Data> DesktopClipboardBackend::dataForType(const std::string& type) const {
    auto mimes = foreignMimeTypes();
    if (!mimes) return store_.dataForType(type);
    for (const auto& mime : *mimes) {
        if (DesktopClipboard::pasteboardType(mime) != type) continue;
        auto bytes = helperOutput({"read", mime});
        if (!bytes) return std::nullopt;
        if (type == NSPasteboardType::fileURL) bytes = bytes->substr(0, bytes->find_first_of("\r\n"));
        return Data::fromString(*bytes);
    }
    return std::nullopt;
}

int DesktopClipboardBackend::replace(std::vector<NSPasteboardItem> items) {
    const bool announced = !items.empty();
    const int count = store_.replace(std::move(items));
    if (announced) announce();
    return count;
}

bool DesktopClipboardBackend::appendItems(int changeCount, std::vector<NSPasteboardItem> items) {
    if (!store_.appendItems(changeCount, std::move(items))) return false;
    announce();
    return true;
}

bool DesktopClipboardBackend::addTypes(int changeCount, std::size_t index, const std::vector<std::string>& types) {
    if (!store_.addTypes(changeCount, index, types)) return false;
    announce();
    return true;
}

bool DesktopClipboardBackend::setData(int changeCount, std::size_t index, const std::string& type,
                                      std::shared_ptr<const PasteboardData> data) {
    if (!store_.setData(changeCount, index, type, std::move(data))) return false;
    announce();
    return true;
}

}  // namespace sys
