#include "System/AppKit/PasteboardStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <set>

#include <nlohmann/json.hpp>

#include "System/Foundation/Error.h"
#include "System/Foundation/FileDescriptor.h"
#include "System/Foundation/FileLock.h"
#include "System/Foundation/FileSupport.h"
#include "System/Foundation/SecureRandom.h"

namespace sys {

namespace {

constexpr const char* kManifest = "manifest.json";
constexpr const char* kLockFile = "lock";
constexpr const char* kItemPrefix = "item-";
// Temporary manifests as earlier versions named them, which a crashed writer may have left.
constexpr const char* kOldTempPrefix = ".manifest-";
constexpr std::size_t kMaxManifestBytes = std::size_t{16} << 20;

Error unsafeFolder(const std::string& path, const std::string& why) {
    return Error(NSCocoaErrorDomain, NSFileReadNoPermissionError,
                 {{NSLocalizedDescriptionKey,
                   "The pasteboard folder \u201c" + path + "\u201d is not safe to use: " + why + "."},
                  {NSFilePathErrorKey, path}});
}

Error damaged(const std::string& path, const std::string& why) {
    return Error(NSCocoaErrorDomain, NSFileReadCorruptFileError,
                 {{NSLocalizedDescriptionKey,
                   "The pasteboard file \u201c" + path + "\u201d is damaged: " + why + "."},
                  {NSFilePathErrorKey, path}});
}

// Opens (and, when asked, makes) a folder that only we may use: a real folder, not a link,
// owned by us, closed to everyone else. An invalid descriptor when it is missing and not to be made.
FileDescriptor openPrivateFolder(int parentFd, const std::string& name, const std::string& path, bool create) {
    if (create && ::mkdirat(parentFd, name.c_str(), 0700) != 0 && errno != EEXIST)
        throw Error::posix(errno, path);
    FileDescriptor folder = FileDescriptor::openAt(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (!folder) {
        const int err = errno;
        if (err == ENOENT && !create) return folder;
        struct stat st {};
        if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode)) throw unsafeFolder(path, "it is a symbolic link");
            if (!S_ISDIR(st.st_mode)) throw unsafeFolder(path, "it is not a folder");
        }
        throw Error::posix(err, path);
    }
    struct stat st {};
    if (::fstat(folder.get(), &st) != 0) throw Error::posix(errno, path);
    if (st.st_uid != ::geteuid()) throw unsafeFolder(path, "it belongs to another user");
    if ((st.st_mode & 077) != 0) throw unsafeFolder(path, "other users can open it");
    return folder;
}

Data readAll(int fd, std::size_t expected, const std::string& path) {
    Data data;
    data.vector().resize(expected);
    std::size_t done = 0;
    while (done < expected) {
        ssize_t n = ::read(fd, data.mutableBytes() + done, expected - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Error::posix(errno, path);
        }
        if (n == 0) throw damaged(path, "it is shorter than recorded");
        done += static_cast<std::size_t>(n);
    }
    return data;
}

// Only names we make are ever opened, so a manifest edited by hand cannot point elsewhere.
bool isItemFileName(const std::string& name) {
    if (name.size() > 64 || name.rfind(kItemPrefix, 0) != 0) return false;
    for (char c : name.substr(5))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-')) return false;
    return name.size() > 5;
}

struct StoredEntry {
    std::string type;
    std::string file;  // empty: a declared type without data
    std::uint64_t size = 0;
    std::shared_ptr<const PasteboardData> pending;  // bytes still to be written to a new file
};

struct Manifest {
    std::int64_t changeCount = 0;
    std::vector<std::vector<StoredEntry>> items;
};

int nextChangeCount(std::int64_t count) {
    return count <= 0 || count >= INT_MAX ? 1 : static_cast<int>(count + 1);
}

// One open pasteboard folder with its lock held.
class Session {
public:
    Session(const std::filesystem::path& root, const std::string& folderName, bool write) {
        const std::string rootPath = root.string();
        FileDescriptor rootFd = openPrivateFolder(AT_FDCWD, rootPath, rootPath, write);
        if (!rootFd.valid()) return;
        path_ = (root / folderName).string();
        dir_ = openPrivateFolder(rootFd.get(), folderName, path_, write);
        if (!dir_.valid()) return;
        const auto kind = write ? FileLock::Kind::exclusive : FileLock::Kind::shared;
        try {
            lock_.emplace(dir_.get(), kLockFile, kind, path_ + "/" + kLockFile);
        } catch (const Error&) {
            // A link where the lock file belongs is replaced by a file, and the lock taken again.
            if (!PasteboardStore::openLockFile(dir_.get(), kLockFile)) throw;
            lock_.emplace(dir_.get(), kLockFile, kind, path_ + "/" + kLockFile);
        }
    }

    // False when the pasteboard was never written (reads then see it empty).
    bool exists() const { return dir_.valid(); }

    Manifest readManifest() const {
        Manifest manifest;
        if (!exists()) return manifest;
        const std::string path = path_ + "/" + kManifest;
        // Never through a link, and never waiting for a writer of a FIFO put in its place:
        // either is a damaged manifest, which the next write replaces.
        FileDescriptor fd = FileDescriptor::openAt(dir_.get(), kManifest, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
        if (!fd.valid()) {
            if (errno == ENOENT) return manifest;
            if (errno == ELOOP) throw damaged(path, "it is a symbolic link");
            throw Error::posix(errno, path);
        }
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) throw Error::posix(errno, path);
        if (!S_ISREG(st.st_mode)) throw damaged(path, "it is not a file");
        if (static_cast<std::uint64_t>(st.st_size) > kMaxManifestBytes) throw damaged(path, "it is too large");
        Data text = readAll(fd.get(), static_cast<std::size_t>(st.st_size), path);
        try {
            auto json = nlohmann::json::parse(text.stringView());
            manifest.changeCount = json.at("changeCount").get<std::int64_t>();
            if (manifest.changeCount < 0) throw damaged(path, "the change count is negative");
            for (const auto& item : json.at("items")) {
                std::vector<StoredEntry> entries;
                for (const auto& e : item.at("entries")) {
                    StoredEntry entry;
                    entry.type = e.at("type").get<std::string>();
                    if (entry.type.empty()) throw damaged(path, "a type has no name");
                    if (e.contains("file")) {
                        entry.file = e.at("file").get<std::string>();
                        entry.size = e.at("size").get<std::uint64_t>();
                        if (!isItemFileName(entry.file)) throw damaged(path, "it names a foreign file");
                    }
                    entries.push_back(std::move(entry));
                }
                manifest.items.push_back(std::move(entries));
            }
        } catch (const nlohmann::json::exception& e) {
            throw damaged(path, e.what());
        }
        return manifest;
    }

    // Opens an item's file and checks it against the manifest.
    FileDescriptor openItem(const StoredEntry& entry) const {
        const std::string path = path_ + "/" + entry.file;
        FileDescriptor fd = FileDescriptor::openAt(dir_.get(), entry.file, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
        if (!fd.valid()) {
            if (errno == ENOENT) throw damaged(path, "the file is missing");
            if (errno == ELOOP) throw damaged(path, "it is a symbolic link");
            throw Error::posix(errno, path);
        }
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) throw Error::posix(errno, path);
        if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) != entry.size)
            throw damaged(path, "its size differs from the recorded one");
        return fd;
    }

    Data readItem(const StoredEntry& entry) const {
        FileDescriptor fd = openItem(entry);
        return readAll(fd.get(), static_cast<std::size_t>(entry.size), path_ + "/" + entry.file);
    }

    // An item's bytes, left in its file: the file is open while the lock is held, so what is
    // read later is this generation's, even after a writer has replaced it.
    std::shared_ptr<const PasteboardData> itemData(const StoredEntry& entry) const {
        auto file = std::make_shared<const FileDescriptor>(openItem(entry));
        const std::string path = path_ + "/" + entry.file;
        return PasteboardData::inFile(
            [file, path] {
                FileDescriptor own = file->reopen();
                if (!own) throw Error::posix(errno, path);
                return own;
            },
            entry.size);
    }

    // Writes the pending bytes to new files, then replaces the manifest in one rename, then
    // removes every file the new manifest no longer names.
    //
    // Nothing is flushed to disk: readers in other processes are kept safe by the rename and
    // the lock, not by fsync, and a clipboard is not kept across a restart anyway (the
    // runtime folder goes at log-out). Should a crash leave a manifest naming short files,
    // readers report the pasteboard damaged and the next clear replaces it.
    void commit(Manifest& manifest) {
        std::vector<std::string> created;
        std::vector<std::shared_ptr<const PasteboardData>> written;
        try {
            for (auto& item : manifest.items)
                for (auto& entry : item)
                    if (entry.pending) {
                        entry.file = std::string(kItemPrefix) + std::to_string(manifest.changeCount) +
                                     "-" + SecureRandom::hex(8);
                        created.push_back(entry.file);
                        // A copy made ahead, while the writer paused, only takes its name.
                        if (auto placed = entry.pending->placeAhead(dir_.get(), entry.file))
                            entry.size = *placed;
                        else
                            entry.size = writeNewFile(entry.file, *entry.pending);
                        written.push_back(std::move(entry.pending));
                    }
            nlohmann::json json;
            json["format"] = 1;
            json["changeCount"] = manifest.changeCount;
            json["items"] = nlohmann::json::array();
            for (const auto& item : manifest.items) {
                nlohmann::json entries = nlohmann::json::array();
                for (const auto& entry : item) {
                    nlohmann::json e{{"type", entry.type}};
                    if (!entry.file.empty()) {
                        e["file"] = entry.file;
                        e["size"] = entry.size;
                    }
                    entries.push_back(std::move(e));
                }
                json["items"].push_back({{"entries", std::move(entries)}});
            }
            const std::string text = json.dump();
            replaceFileAtomically(dir_.get(), kManifest, text.data(), text.size(), 0600, Durability::none,
                                  path_ + "/" + kManifest);
        } catch (...) {
            // The old manifest still stands; only what this change wrote goes away.
            for (const auto& name : created) ::unlinkat(dir_.get(), name.c_str(), 0);
            throw;
        }
        removeUnreferenced(manifest);
        for (const auto& data : written) data->stored(dir_.get());
    }

private:
    // Writes an item's bytes to a new file (copied by the kernel from a file, or made as
    // they are written); returns their number.
    std::uint64_t writeNewFile(const std::string& name, const PasteboardData& data) {
        const std::string path = path_ + "/" + name;
        FileDescriptor fd = FileDescriptor::openAt(dir_.get(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (!fd) throw Error::posix(errno, path);
        data.writeTo(fd.get(), path);
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) throw Error::posix(errno, path);
        if (!fd.close()) throw Error::posix(errno, path);
        return static_cast<std::uint64_t>(st.st_size);
    }

    void removeUnreferenced(const Manifest& manifest) {
        std::set<std::string> keep;
        for (const auto& item : manifest.items)
            for (const auto& entry : item)
                if (!entry.file.empty()) keep.insert(entry.file);
        int fd = ::dup(dir_.get());
        if (fd < 0) return;
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        std::vector<std::string> stale;
        const std::string tempPrefix = temporaryFilePrefix(kManifest);
        while (dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            // Readers hold the shared lock while they read, and we hold the exclusive one:
            // no one can be reading these, and any temporary file is a crashed writer's.
            if ((name.rfind(kItemPrefix, 0) == 0 && !keep.count(name)) || name.rfind(tempPrefix, 0) == 0 ||
                name.rfind(kOldTempPrefix, 0) == 0)
                stale.push_back(std::move(name));
        }
        ::closedir(dir);
        for (const auto& name : stale) ::unlinkat(dir_.get(), name.c_str(), 0);
        // Copies made ahead that no living writer holds any more.
        removeStaleTemporaries(dir_.get(), PasteboardStore::aheadFileName);
    }

    std::string path_;
    FileDescriptor dir_;
    std::optional<FileLock> lock_;
};

std::vector<StoredEntry> toStored(const NSPasteboardItem& item) {
    std::vector<StoredEntry> entries;
    for (const auto& entry : item.entries()) {
        StoredEntry stored;
        stored.type = entry.type;
        stored.pending = entry.data;
        entries.push_back(std::move(stored));
    }
    return entries;
}

}  // namespace

PasteboardStore::PasteboardStore(std::string name) : name_(std::move(name)) {}

PasteboardStore::PasteboardStore(std::string name, std::filesystem::path root)
    : name_(std::move(name)), root_(std::move(root)) {}

std::filesystem::path PasteboardStore::defaultRoot() {
    if (auto runtime = xdgRuntimeDirectory()) return std::filesystem::path(*runtime) / "corvale-pasteboard";
    return std::filesystem::path("/tmp") / ("corvale-pasteboard-" + std::to_string(::geteuid()));
}

std::string PasteboardStore::folderName(const std::string& name) {
    const std::string& source = name.empty() ? std::string("general") : name;
    static const char digits[] = "0123456789ABCDEF";
    std::string folder;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(source[i]);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-' || (c == '.' && i > 0);
        if (plain) {
            folder.push_back(static_cast<char>(c));
        } else {
            folder.push_back('%');
            folder.push_back(digits[c >> 4]);
            folder.push_back(digits[c & 15]);
        }
    }
    return folder;
}

FileDescriptor PasteboardStore::openLockFile(int folderFd, const std::string& name) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        FileDescriptor fd =
            FileDescriptor::openAt(folderFd, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0600);
        struct stat st {};
        if (fd && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode)) return fd;
        if (!fd && errno != ELOOP && errno != ENXIO) return fd;
        // Repairs take turns on a lock of the folder itself, and each removes only an entry
        // that is still no plain file, so no one's lock file is ever taken away.
        if (::flock(folderFd, LOCK_EX) != 0) return FileDescriptor();
        if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode) &&
            !S_ISDIR(st.st_mode))
            ::unlinkat(folderFd, name.c_str(), 0);
        ::flock(folderFd, LOCK_UN);
    }
    errno = EEXIST;
    return FileDescriptor();
}

std::filesystem::path PasteboardStore::root() const { return root_ ? *root_ : defaultRoot(); }

std::filesystem::path PasteboardStore::folder() const { return root() / folderName(name_); }

FileDescriptor PasteboardStore::prepareFolder() const {
    const std::string rootPath = root().string();
    FileDescriptor rootFd = openPrivateFolder(AT_FDCWD, rootPath, rootPath, true);
    return openPrivateFolder(rootFd.get(), folderName(name_), folder().string(), true);
}

int PasteboardStore::changeCount() const {
    Session session(root(), folderName(name_), false);
    return static_cast<int>(session.readManifest().changeCount);
}

PasteboardContents PasteboardStore::contents() const {
    Session session(root(), folderName(name_), false);
    Manifest manifest = session.readManifest();
    PasteboardContents contents;
    contents.changeCount = static_cast<int>(manifest.changeCount);
    for (const auto& stored : manifest.items) {
        std::vector<NSPasteboardItem::Entry> entries;
        for (const auto& entry : stored)
            entries.push_back({entry.type, entry.file.empty() ? nullptr : session.itemData(entry)});
        contents.items.emplace_back(std::move(entries));
    }
    return contents;
}

std::vector<std::vector<std::string>> PasteboardStore::itemTypes() const {
    Session session(root(), folderName(name_), false);
    std::vector<std::vector<std::string>> items;
    for (const auto& stored : session.readManifest().items) {
        std::vector<std::string> types;
        for (const auto& entry : stored) types.push_back(entry.type);
        items.push_back(std::move(types));
    }
    return items;
}

std::optional<Data> PasteboardStore::dataForType(const std::string& type) const {
    Session session(root(), folderName(name_), false);
    Manifest manifest = session.readManifest();
    for (const auto& item : manifest.items)
        for (const auto& entry : item)
            if (entry.type == type && !entry.file.empty()) return session.readItem(entry);
    return std::nullopt;
}

int PasteboardStore::replace(std::vector<NSPasteboardItem> items) {
    Session session(root(), folderName(name_), true);
    std::int64_t previous = 0;
    try {
        previous = session.readManifest().changeCount;
    } catch (const Error& error) {
        // A damaged manifest must not lock the pasteboard for good: a new generation
        // replaces it.
        if (error.code() != NSFileReadCorruptFileError) throw;
    }
    Manifest manifest;
    manifest.changeCount = nextChangeCount(previous);
    for (const auto& item : items) manifest.items.push_back(toStored(item));
    session.commit(manifest);
    return static_cast<int>(manifest.changeCount);
}

int PasteboardStore::replaceIfUnchanged(int changeCount, std::vector<NSPasteboardItem> items) {
    Session session(root(), folderName(name_), true);
    Manifest manifest;
    manifest.changeCount = session.readManifest().changeCount;
    if (manifest.changeCount != changeCount) return 0;
    manifest.changeCount = nextChangeCount(manifest.changeCount);
    for (const auto& item : items) manifest.items.push_back(toStored(item));
    session.commit(manifest);
    return static_cast<int>(manifest.changeCount);
}

bool PasteboardStore::appendItems(int changeCount, std::vector<NSPasteboardItem> items) {
    Session session(root(), folderName(name_), true);
    Manifest manifest = session.readManifest();
    if (manifest.changeCount != changeCount) return false;
    for (const auto& item : items) manifest.items.push_back(toStored(item));
    session.commit(manifest);
    return true;
}

bool PasteboardStore::addTypes(int changeCount, std::size_t index, const std::vector<std::string>& types) {
    Session session(root(), folderName(name_), true);
    Manifest manifest = session.readManifest();
    if (manifest.changeCount != changeCount || index > manifest.items.size()) return false;
    if (index == manifest.items.size()) manifest.items.emplace_back();
    auto& item = manifest.items[index];
    for (const auto& type : types) {
        if (type.empty()) return false;
        bool present = false;
        for (const auto& entry : item) present = present || entry.type == type;
        if (!present) item.push_back({type, {}, 0, nullptr});
    }
    session.commit(manifest);
    return true;
}

bool PasteboardStore::setData(int changeCount, std::size_t index, const std::string& type,
                              std::shared_ptr<const PasteboardData> data) {
    if (type.empty() || !data) return false;
    Session session(root(), folderName(name_), true);
    Manifest manifest = session.readManifest();
    if (manifest.changeCount != changeCount || index > manifest.items.size()) return false;
    if (index == manifest.items.size()) manifest.items.emplace_back();
    auto& item = manifest.items[index];
    StoredEntry* target = nullptr;
    for (auto& entry : item)
        if (entry.type == type) target = &entry;
    if (!target) {
        item.push_back({type, {}, 0, nullptr});
        target = &item.back();
    }
    target->file.clear();
    target->pending = std::move(data);
    session.commit(manifest);
    return true;
}

}  // namespace sys
