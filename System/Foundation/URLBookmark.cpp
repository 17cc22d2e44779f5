/*
 * Makes and resolves file bookmarks as byte records sealed with HMAC-SHA256 under a per-user
 * secret file, and counts security-scoped access per path. bookmarkData stats the standardized
 * path and writes a header, the path and a seal. resolvingBookmarkData has decode check the size,
 * header and seal, then looks the path up again; when the path is gone, it searches the old folder
 * by inode. Every seal and check loads the secret, creating it first if needed. The access counts
 * share one map behind a mutex, keyed by standardized path.
 */
#include "System/Foundation/URLBookmark.h"

#include "System/Foundation/Error.h"
#include "System/Foundation/FileSupport.h"
#include "System/Foundation/LibCrypto.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace sys {

namespace {

constexpr long kUnsupportedSchemeError = 262;  // NSFileReadUnsupportedSchemeError

constexpr char kMagic[4] = {'C', 'V', 'B', 'M'};
constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kFlagSecurityScope = 1;
// Header offsets: 0–3 magic, 4 version, 5 flags, 6–7 zero, 8–15 device, 16–23 inode, 24–27 path
// length, integers little-endian. The path follows, then the 32-byte seal.
constexpr std::size_t kHeaderSize = 28;  // magic, version, flags, 2 reserved, dev, ino, length
constexpr std::size_t kMacSize = 32;
constexpr std::size_t kSecretSize = 32;

using Secret = std::array<std::uint8_t, kSecretSize>;
using Mac = std::array<std::uint8_t, kMacSize>;

Error cocoaError(long code, std::string description, const std::string& path = {}) {
    Error::UserInfo info{{NSLocalizedDescriptionKey, std::move(description)}};
    if (!path.empty()) info[NSFilePathErrorKey] = path;
    return Error(NSCocoaErrorDomain, code, std::move(info));
}

Error corruptBookmark() {
    return cocoaError(NSFileReadCorruptFileError,
                      "The bookmark data isn\u2019t in the correct format.");
}

// getrandom may return fewer bytes than asked, so it loops until count is filled, retrying after a
// signal interruption and throwing on other failures.
void fillRandom(std::uint8_t* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::getrandom(bytes + done, count - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Error::posix(errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

// Reads the secret; nullopt when there is no file yet. A file that is not the user's
// own private regular file of the right size is refused rather than trusted or replaced:
// replacing it would silently invalidate every bookmark made so far.
std::optional<Secret> readSecret(const std::string& path) {
    // O_NOFOLLOW makes open fail on a symbolic link, so a link at the secret's path is refused
    // instead of read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        throw Error::posix(errno, path);
    }
    struct stat st {};
    Secret secret{};
    // Requires a regular file owned by the effective user, with no group or other permission bits,
    // exactly 32 bytes long.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
              (st.st_mode & 077) == 0 && st.st_size == static_cast<off_t>(kSecretSize);
    std::size_t got = 0;
    // Short reads continue; an end of file or an error before 32 bytes marks the file unfit.
    while (ok && got < kSecretSize) {
        ssize_t n = ::read(fd, secret.data() + got, kSecretSize - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (!ok)
        throw cocoaError(NSFileReadNoPermissionError,
                         "The bookmark secret " + path +
                             " is not a private file of this user; bookmarks cannot be used.",
                         path);
    return secret;
}

// Writes a new secret under a temporary name and links it into place, so a concurrent
// creator (thread or process) either wins or adopts the winner's file, and no reader
// ever sees half a secret.
void createSecret(const std::string& path) {
    auto slash = path.rfind('/');
    std::string folder = path.substr(0, slash);
    makeFolders(folder, 0700);  // private to the user, as the secret is
    // The temporary file sits beside the target because link needs both names on the same file
    // system.
    std::string temp = folder + "/.bookmark-secret.XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) throw Error::posix(errno, folder);
    auto cleanup = [&] {
        ::close(fd);
        ::unlink(temp.c_str());
    };
    Secret secret{};
    try {
        fillRandom(secret.data(), secret.size());
    } catch (...) {
        cleanup();
        throw;
    }
    bool written = ::fchmod(fd, 0600) == 0 &&
                   ::write(fd, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size()) &&
                   ::fsync(fd) == 0;
    // errno is captured at once, because the cleanse and cleanup calls that follow may change it.
    int writeErrno = errno;
    // The in-memory copy is wiped whether or not the write succeeded; readers get the secret from
    // the file.
    libCrypto().OPENSSL_cleanse(secret.data(), secret.size());
    if (!written) {
        cleanup();
        throw Error::posix(writeErrno, path);
    }
    // EEXIST means another creator linked first; its file is kept, and the temporary name is
    // removed either way.
    int linked = ::link(temp.c_str(), path.c_str());
    int linkErrno = errno;
    cleanup();
    if (linked != 0 && linkErrno != EEXIST) throw Error::posix(linkErrno, path);
}

// Read, create if missing, read again: the second read gets whichever file won the link, so
// concurrent creators end up with the same secret.
Secret loadSecret() {
    std::string path = bookmarkSecretPath();
    if (auto secret = readSecret(path)) return *secret;
    createSecret(path);
    if (auto secret = readSecret(path)) return *secret;
    throw cocoaError(NSFileReadUnknownError, "The bookmark secret could not be created.", path);
}

Mac seal(const Secret& secret, const std::uint8_t* bytes, std::size_t count) {
    Mac mac{};
    unsigned length = 0;
    if (!libCrypto().HMAC(libCrypto().EVP_sha256(), secret.data(), static_cast<int>(secret.size()), bytes, count,
                mac.data(), &length) ||
        length != kMacSize)
        throw cocoaError(NSFileReadUnknownError, "The bookmark could not be sealed.");
    return mac;
}

// Byte i holds bits 8i to 8i+7, so 0x0102 written as 2 bytes gives 02 01; getLE reverses it.
void putLE(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t getLE(const std::uint8_t* in, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    return value;
}

struct Record {
    bool securityScope = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string path;
};

Record decode(const Data& data) {
    const std::uint8_t* b = data.bytes();
    std::size_t n = data.count();
    // Shape is checked before the seal, so a record that is too short, has the wrong magic or has
    // another version fails without loading the secret.
    if (n < kHeaderSize + kMacSize || std::memcmp(b, kMagic, 4) != 0 || b[4] != kVersion)
        throw corruptBookmark();
    std::uint64_t pathLength = getLE(b + 24, 4);
    // The length must be 1 to PATH_MAX and account for every byte: a 10-byte path needs exactly 28
    // + 10 + 32 = 70 bytes.
    if (pathLength == 0 || pathLength > PATH_MAX || n != kHeaderSize + pathLength + kMacSize)
        throw corruptBookmark();
    Mac expected = seal(loadSecret(), b, kHeaderSize + pathLength);
    if (libCrypto().CRYPTO_memcmp(expected.data(), b + kHeaderSize + pathLength, kMacSize) != 0)
        throw corruptBookmark();
    Record record;
    record.securityScope = (b[5] & kFlagSecurityScope) != 0;
    record.device = getLE(b + 8, 8);
    record.inode = getLE(b + 16, 8);
    record.path.assign(reinterpret_cast<const char*>(b + kHeaderSize), pathLength);
    // The path must be absolute and free of NUL bytes, as it goes on to calls taking a
    // NUL-terminated string.
    if (record.path.front() != '/' || record.path.find('\0') != std::string::npos)
        throw corruptBookmark();
    return record;
}

// "/a/b" gives "/a", and "/a" gives "/".
std::string parentOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The recorded item renamed inside its old folder: found by its inode.
std::optional<std::string> findRenamed(const Record& record) {
    std::string folder = parentOf(record.path);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(dir)) {
        // Entries are matched first by readdir's inode, then confirmed with fstatat on device and
        // inode both.
        if (entry->d_ino != record.inode) continue;
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 &&
            static_cast<std::uint64_t>(st.st_dev) == record.device &&
            static_cast<std::uint64_t>(st.st_ino) == record.inode) {
            found = (folder == "/" ? "" : folder) + "/" + name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// One map for the process, guarded by accessMutex and built on first use.
std::mutex accessMutex;
std::map<std::string, int>& accessCounts() {
    static std::map<std::string, int> counts;
    return counts;
}

// One item, however its URL is spelled (trailing slash, "." segments).
std::optional<std::string> accessKey(const URL& url) {
    // Non-file URLs get no key and are ignored by the counting functions; "/a/b/", "/a/./b" and
    // "/a/b" share one key.
    if (!url.isFileURL()) return std::nullopt;
    return url.standardized().path();
}

}  // namespace

std::string bookmarkSecretPath() { return xdgConfigHome() + "/corvale/bookmark-secret"; }

Data bookmarkData(const URL& url, BookmarkCreationOptions options) {
    if (!url.isFileURL())
        throw cocoaError(kUnsupportedSchemeError,
                         "A bookmark can only be made of a file URL: " + url.absoluteString());
    std::string path = url.standardized().path();
    // The length must fit the 4-byte field and the PATH_MAX bound that decode enforces.
    if (path.empty() || path.front() != '/' || path.size() > PATH_MAX)
        throw cocoaError(NSFileReadUnknownError, "The path cannot be bookmarked.", path);
    struct stat st {};
    // stat follows symbolic links, so the device and inode recorded are the target's, while the
    // path recorded is the one given.
    if (::stat(path.c_str(), &st) != 0) {
        int e = errno;
        if (e == ENOENT || e == ENOTDIR)
            throw cocoaError(NSFileReadNoSuchFileError,
                             "The file \u201c" + url.lastPathComponent() +
                                 "\u201d couldn\u2019t be opened because there is no such file.",
                             path);
        throw Error::posix(e, path);
    }
    std::vector<std::uint8_t> bytes(kMagic, kMagic + 4);
    bytes.push_back(kVersion);
    bool scoped = (static_cast<unsigned>(options) &
                   static_cast<unsigned>(BookmarkCreationOptions::withSecurityScope)) != 0;
    bytes.push_back(scoped ? kFlagSecurityScope : 0);
    putLE(bytes, 0, 2);
    putLE(bytes, static_cast<std::uint64_t>(st.st_dev), 8);
    putLE(bytes, static_cast<std::uint64_t>(st.st_ino), 8);
    putLE(bytes, path.size(), 4);
    bytes.insert(bytes.end(), path.begin(), path.end());
    Mac mac = seal(loadSecret(), bytes.data(), bytes.size());
    bytes.insert(bytes.end(), mac.begin(), mac.end());
    return Data(std::move(bytes));
}

URL resolvingBookmarkData(const Data& data, BookmarkResolutionOptions options, bool& isStale) {
    Record record = decode(data);
    bool wantsScope = (static_cast<unsigned>(options) &
                       static_cast<unsigned>(BookmarkResolutionOptions::withSecurityScope)) != 0;
    // A scoped resolution needs a scoped bookmark; an unscoped resolution accepts either kind.
    if (wantsScope && !record.securityScope)
        throw cocoaError(NSFileReadUnknownError,
                         "The bookmark was not made with a security scope.", record.path);
    struct stat st {};
    if (::stat(record.path.c_str(), &st) == 0) {
        // While the path exists it is the answer, and isStale tells whether a different item now
        // stands there.
        isStale = static_cast<std::uint64_t>(st.st_dev) != record.device ||
                  static_cast<std::uint64_t>(st.st_ino) != record.inode;
        return URL::fileURLWithPath(record.path, S_ISDIR(st.st_mode));
    }
    int e = errno;
    // Only a missing file or folder leads to the inode search; other stat failures, such as a
    // permission error, are thrown.
    if (e != ENOENT && e != ENOTDIR) throw Error::posix(e, record.path);
    if (auto renamed = findRenamed(record)) {
        isStale = true;
        // No folder flag is passed, so fileURLWithPath asks stat whether the found item is a
        // folder.
        return URL::fileURLWithPath(*renamed);
    }
    throw cocoaError(NSFileNoSuchFileError,
                     "The bookmarked item can no longer be found.", record.path);
}

bool startAccessingSecurityScopedResource(const URL& url) {
    auto key = accessKey(url);
    if (!key) return false;
    std::lock_guard lock(accessMutex);
    // Counts nest: each start adds one for the item, and each stop takes one away.
    ++accessCounts()[*key];
    return true;
}

void stopAccessingSecurityScopedResource(const URL& url) {
    auto key = accessKey(url);
    if (!key) return;
    std::lock_guard lock(accessMutex);
    auto& counts = accessCounts();
    auto it = counts.find(*key);
    if (it == counts.end()) return;
    // A stop without a start finds no entry and does nothing; the entry is erased at zero.
    if (--it->second <= 0) counts.erase(it);
}

int securityScopedAccessCount(const URL& url) {
    auto key = accessKey(url);
    if (!key) return 0;
    std::lock_guard lock(accessMutex);
    auto it = accessCounts().find(*key);
    return it == accessCounts().end() ? 0 : it->second;
}

}  // namespace sys
