/*
 * Unpacks an in-memory archive into an existing folder with libarchive, which is loaded on first
 * use. unarchive picks the zip reader or the tar readers by the archive's first bytes, checks that
 * a zip ends with its end-of-central-directory record, then hands each header to Extraction in
 * archive order. Extraction turns each name into checked components and creates folders, files and
 * links by walking from a descriptor of the root one component at a time, never through a link. It
 * records folder modes and symbolic-link paths as it goes. finish must run after the last entry to
 * apply those modes and to confirm through realpath that every symbolic link resolves inside the
 * folder.
 */
#include "System/Updater/SUUnarchiver.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "System/Foundation/BundledModule.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/FileDescriptor.h"
#include "System/Foundation/FileSupport.h"
#include "System/Updater/SUErrors.h"
#include "System/Updater/detail/UpdaterSupport.h"

namespace sys {

namespace {

using Components = std::vector<std::string>;

// Every failure goes through here, so each carries the same localized lead sentence and the
// unarchiving error code.
Error refusal(const std::string& reason) {
    return detail::updaterError(SUUnarchivingError,
                                detail::localizedText("An error occurred while extracting the archive.") + " " + reason);
}

// libarchive and what it links are opened when the first update is unpacked, not when the
// application starts.
#define CORVALE_LIBARCHIVE_FUNCTIONS(F) \
    F(archive_entry_filetype) \
    F(archive_entry_hardlink) \
    F(archive_entry_mtime) \
    F(archive_entry_mtime_is_set) \
    F(archive_entry_mtime_nsec) \
    F(archive_entry_pathname) \
    F(archive_entry_perm) \
    F(archive_entry_size) \
    F(archive_entry_size_is_set) \
    F(archive_entry_symlink) \
    F(archive_error_string) \
    F(archive_read_data_block) \
    F(archive_read_free) \
    F(archive_read_new) \
    F(archive_read_next_header) \
    F(archive_read_open_memory) \
    F(archive_read_support_filter_bzip2) \
    F(archive_read_support_filter_gzip) \
    F(archive_read_support_filter_xz) \
    F(archive_read_support_format_tar) \
    F(archive_read_support_format_zip_seekable)

// Each member listed above is used as the libarchive function of the same name throughout this
// file.
struct LibArchive {
    CORVALE_LIBARCHIVE_FUNCTIONS(CORVALE_LIBRARY_FUNCTION)
    SystemLibrary library{CORVALE_LIBARCHIVE_SONAME};

    LibArchive() { CORVALE_LIBARCHIVE_FUNCTIONS(CORVALE_BIND_LIBRARY_FUNCTION) }
};

const LibArchive& lib() {
    // This is a function-local static, built on the first call only. A failed load therefore stays
    // failed, and each later call throws the same refusal again.
    static const LibArchive loaded;
    if (!loaded.library.isLoaded()) throw refusal("The archive library could not be loaded: " + loaded.library.problem() + ".");
    return loaded;
}

// libarchive's words for its last error; it has none for some damage.
std::string errorText(const LibArchive& api, archive* reader) {
    const char* text = api.archive_error_string(reader);
    return text ? text : "unknown damage";
}

std::string joined(const Components& components) {
    std::string path;
    // Components are joined with '/' for messages and for the link paths that finish resolves; an
    // empty list gives an empty string.
    for (const auto& component : components) path += (path.empty() ? "" : "/") + component;
    return path;
}

// The components of an entry's name inside the folder: "." dropped; refused when absolute,
// empty of components is allowed (the folder itself), and ".." anywhere is refused.
Components entryComponents(std::string_view name) {
    if (name.starts_with('/')) throw refusal("The archive holds an absolute path: \"" + std::string(name) + "\".");
    Components components;
    std::size_t at = 0;
    // The loop runs until at passes the size, so the last part is also looked at, even an empty
    // one after a final slash. For example, "a//b/./c/" gives a, b, c.
    while (at <= name.size()) {
        const std::size_t end = std::min(name.find('/', at), name.size());
        const std::string_view part = name.substr(at, end - at);
        if (part == "..")
            throw refusal("The archive holds a path that leaves its folder: \"" + std::string(name) + "\".");
        if (!part.empty() && part != ".") components.emplace_back(part);
        at = end + 1;
    }
    return components;
}

// Whether a link at `where` (components of the folder holding it) pointing at `target`
// stays inside the folder, read as written.
bool staysInside(Components where, std::string_view target) {
    // A target that is empty or absolute counts as outside.
    if (target.empty() || target.starts_with('/')) return false;
    std::size_t at = 0;
    while (at <= target.size()) {
        const std::size_t end = std::min(target.find('/', at), target.size());
        const std::string_view part = target.substr(at, end - at);
        // Each ".." climbs one folder from where the link sits, and climbing above the root fails.
        // From {a}, "b/../../c" goes to {a,b}, then {a}, then {}, then {c}, so it stays inside.
        // "../../c" fails at its second "..".
        if (part == "..") {
            if (where.empty()) return false;
            where.pop_back();
        } else if (!part.empty() && part != ".") {
            where.emplace_back(part);
        }
        at = end + 1;
    }
    // Only the written text is judged here; a target that passes through another link is checked
    // again by realpath in finish.
    return true;
}

// Unpacks into one folder, walking names below it one component at a time and never
// through a link.
class Extraction {
public:
    Extraction(const LibArchive& api, const std::string& folder) : api_(api), folder_(folder) {
        // Every later path is opened relative to this descriptor, not by its name.
        root_ = FileDescriptor::open(folder, O_RDONLY | O_DIRECTORY);
        if (!root_) throw refusal("The folder \"" + folder + "\" cannot be opened.");
    }

    void entry(archive* reader, archive_entry* entry) {
        const char* rawName = api_.archive_entry_pathname(entry);
        if (rawName == nullptr) throw refusal("The archive holds an entry without a name.");
        Components components = entryComponents(rawName);
        const std::string name(rawName);
        if (const char* hardlink = api_.archive_entry_hardlink(entry))
            return link(components, entryComponents(hardlink), name);
        switch (api_.archive_entry_filetype(entry)) {
            case AE_IFDIR: return directory(components, api_.archive_entry_perm(entry));
            case AE_IFREG: return file(reader, entry, components, name);
            case AE_IFLNK: return symlink(components, api_.archive_entry_symlink(entry), name);
            default: throw refusal("The archive holds \"" + name + "\", which is no file, folder or link.");
        }
    }

    // Folders get their own permissions last, so a read-only folder could still be filled;
    // then every link must land inside the folder.
    void finish() {
        // Modes are applied in the order the folders were listed, each folder reopened by a fresh
        // walk. Every recorded mode includes 0700, so the owner can still pass through a parent
        // that was already set.
        for (const auto& [components, mode] : folderModes_) {
            FileDescriptor folder = open(components, false);
            if (::fchmod(folder.get(), mode) != 0) throw refusal(failure("set the permissions of", joined(components)));
        }
        // The trailing slash keeps "/x/app" from counting "/x/application" as inside. Because
        // resolved paths get one too, a link to the root itself counts as inside.
        char* rootReal = ::realpath(folder_.c_str(), nullptr);
        if (rootReal == nullptr) throw refusal(failure("read", folder_));
        const std::string root = std::string(rootReal) + "/";
        std::free(rootReal);
        for (const auto& link : links_) {
            // A link whose target does not exist makes realpath fail, so it is refused too. These
            // checks run after every entry exists, so a link may point at a later entry.
            char* resolved = ::realpath((folder_ + "/" + link).c_str(), nullptr);
            const bool inside = resolved != nullptr && (std::string(resolved) + "/").starts_with(root);
            std::free(resolved);
            if (!inside) throw refusal("The archive holds a link that leads outside its folder: \"" + link + "\".");
        }
    }

private:
    // An archive's mode bits, less set-user-ID, set-group-ID and sticky, and less what would
    // let others than the owner change the application.
    static mode_t permissions(mode_t mode) { return mode & 0755; }

    static std::string failure(const std::string& what, const std::string& name) {
        // Reads errno when it is called, so it describes the most recent failing call.
        return "Could not " + what + " \"" + name + "\": " + std::strerror(errno) + ".";
    }

    // The folder at `components` (created with missing parents when asked), opened without
    // following links.
    FileDescriptor open(const Components& components, bool create, std::size_t count = SIZE_MAX) const {
        // The walk starts from a fresh descriptor of the root, so root_ itself is never moved.
        FileDescriptor current = FileDescriptor::openAt(root_.get(), ".", O_RDONLY | O_DIRECTORY);
        // count limits the walk to the first components; parentOf uses it to stop before the last
        // one.
        count = std::min(count, components.size());
        for (std::size_t i = 0; i < count; ++i) {
            // A folder the archive only implies gets the usual mode; one it lists gets its own
            // at the end.
            if (create && ::mkdirat(current.get(), components[i].c_str(), 0755) != 0 && errno != EEXIST)
                throw refusal(
                    failure("create the folder", joined(Components(components.begin(), components.begin() + i + 1))));
            // O_NOFOLLOW makes a link fail to open. An archive that places a link "a" and then a
            // file "a/x" is therefore refused instead of writing through the link.
            FileDescriptor next =
                FileDescriptor::openAt(current.get(), components[i], O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (!next) {
                throw refusal("The archive holds a path that does not lead through folders only: \"" +
                              joined(components) + "\".");
            }
            current = std::move(next);
        }
        return current;
    }

    FileDescriptor parentOf(const Components& components, const std::string& name) const {
        // An entry that names only the folder itself cannot be a file or a link.
        if (components.empty()) throw refusal("The archive holds an entry without a name: \"" + name + "\".");
        return open(components, true, components.size() - 1);
    }

    void directory(const Components& components, mode_t mode) {
        if (components.empty()) return;  // "./": the folder itself
        open(components, true);
        // The owner bits are forced to 7 so that later entries can still be created inside this
        // folder; the archive's own bits are set in finish.
        folderModes_.emplace_back(components, permissions(mode) | 0700);
    }

    void file(archive* reader, archive_entry* entry, const Components& components, const std::string& name) {
        FileDescriptor parent = parentOf(components, name);
        // O_EXCL refuses a name that already exists, so a duplicate entry, or a file placed over a
        // link, fails instead of overwriting. The mode stays 0600 until the real one is set below.
        FileDescriptor out = FileDescriptor::openAt(parent.get(), components.back(),
                                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (!out) throw refusal(failure("create the file", name));
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        for (;;) {
            // Each block comes with its offset in the file, and a sparse entry skips the holes
            // between blocks, so every block is written at its offset rather than appended.
            const int status = api_.archive_read_data_block(reader, &block, &size, &offset);
            if (status == ARCHIVE_EOF) break;
            // ARCHIVE_WARN still delivers data, so only worse statuses refuse the archive.
            if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
                throw refusal("The archive is damaged at \"" + name + "\": " + errorText(api_, reader) + ".");
            if (::lseek(out.get(), offset, SEEK_SET) < 0 || !writeAll(out.get(), block, size))
                throw refusal(failure("write", name));
        }
        // A file that ends in a hole still has its full length.
        if (api_.archive_entry_size_is_set(entry) && ::ftruncate(out.get(), api_.archive_entry_size(entry)) != 0)
            throw refusal(failure("write", name));
        // The mode is set through the open descriptor, so it lands on the file just written and
        // not on whatever its name might lead to.
        if (::fchmod(out.get(), permissions(api_.archive_entry_perm(entry))) != 0)
            throw refusal(failure("set the permissions of", name));
        if (api_.archive_entry_mtime_is_set(entry)) {
            // UTIME_OMIT leaves the access time as it is; only the modification time comes from
            // the archive.
            const timespec times[2] = {{0, UTIME_OMIT}, {api_.archive_entry_mtime(entry), api_.archive_entry_mtime_nsec(entry)}};
            ::futimens(out.get(), times);
        }
        // The result of closing is checked just like a write.
        if (!out.close()) throw refusal(failure("write", name));
    }

    void symlink(const Components& components, const char* target, const std::string& name) {
        // The link is judged from the folder that holds it. For "a/b/l" pointing at "../x", the
        // walk starts at {a,b} and the target ends at {a,x}.
        Components folder = components;
        if (!folder.empty()) folder.pop_back();
        if (target == nullptr || !staysInside(folder, target))
            throw refusal("The archive holds a link that leads outside its folder: \"" + name + "\".");
        FileDescriptor parent = parentOf(components, name);
        if (::symlinkat(target, parent.get(), components.back().c_str()) != 0)
            throw refusal(failure("create the link", name));
        // The path is kept for finish, which resolves it once all entries exist.
        links_.push_back(joined(components));
    }

    void link(const Components& components, const Components& target, const std::string& name) {
        FileDescriptor parent = parentOf(components, name);
        // The target is reached by the same link-free walk as the new name. It must already exist,
        // so it has to come earlier in the archive.
        FileDescriptor targetParent = parentOf(target, name);
        struct stat st {};
        // Because fstatat does not follow links here, a symbolic link never passes as a regular
        // file.
        if (::fstatat(targetParent.get(), target.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            throw refusal("The archive holds a hard link to something that is not one of its files: \"" + name + "\".");
        if (::linkat(targetParent.get(), target.back().c_str(), parent.get(), components.back().c_str(), 0) != 0)
            throw refusal(failure("create the link", name));
    }

    const LibArchive& api_;
    std::string folder_;
    FileDescriptor root_;
    std::vector<std::pair<Components, mode_t>> folderModes_;
    std::vector<std::string> links_;
};

// Checks the first four bytes for "PK" followed by a zip record signature. Anything else goes to
// the tar readers, with or without compression.
bool isZip(const void* bytes, std::size_t count) {
    const auto* b = static_cast<const unsigned char*>(bytes);
    return count >= 4 && b[0] == 'P' && b[1] == 'K' && (b[2] == 3 || b[2] == 5) && (b[3] == 4 || b[3] == 6);
}

// A zip's end-of-central-directory record ends it exactly, after its comment: bytes after it
// are no part of the archive, and a reader that skipped them would unpack what a zip tool
// would not show.
bool endsWithCentralDirectory(const void* bytes, std::size_t count) {
    const auto* b = static_cast<const unsigned char*>(bytes);
    constexpr std::size_t record = 22, longestComment = 0xFFFF;
    if (count < record) return false;
    // The record can start at most 22 + 65535 bytes before the end, so the search stops there. For
    // a 100-byte archive, it covers every offset down to 0.
    const std::size_t lowest = count > record + longestComment ? count - record - longestComment : 0;
    // Searches backward from the last offset where a 22-byte record fits; for a 22-byte archive,
    // only offset 0 is tried. The first signature found decides the result, with no further
    // search.
    for (std::size_t at = count - record + 1; at-- > lowest;) {
        if (b[at] != 'P' || b[at + 1] != 'K' || b[at + 2] != 5 || b[at + 3] != 6) continue;
        // The comment length is the record's last two bytes, little-endian. With a 10-byte
        // comment, the record must start 32 bytes before the end.
        const std::size_t comment = b[at + 20] | (b[at + 21] << 8);
        return at + record + comment == count;
    }
    return false;
}

}  // namespace

void SUUnarchiver::unarchive(const void* bytes, std::size_t count, const std::string& folder) {
    const LibArchive& api = lib();
    // The reader is freed by archive_read_free on every way out, including a throw.
    std::unique_ptr<archive, decltype(api.archive_read_free)> reader(api.archive_read_new(), api.archive_read_free);
    if (isZip(bytes, count)) {
        // Through its central directory, as zip tools read it: the modes and links are
        // there, and a damaged directory refuses the archive.
        if (!endsWithCentralDirectory(bytes, count))
            throw refusal("The zip archive does not end with its central directory.");
        api.archive_read_support_format_zip_seekable(reader.get());
    } else {
        api.archive_read_support_filter_bzip2(reader.get());
        api.archive_read_support_filter_gzip(reader.get());
        api.archive_read_support_filter_xz(reader.get());
        api.archive_read_support_format_tar(reader.get());
    }
    // libarchive reads the bytes in place, so they must stay alive until unarchive returns.
    if (api.archive_read_open_memory(reader.get(), bytes, count) != ARCHIVE_OK)
        throw refusal("The archive cannot be read: " + errorText(api, reader.get()) + ".");

    // The folder is opened only after the archive opens, so an unreadable archive never touches
    // it.
    Extraction extraction(api, folder);
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = api.archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            throw refusal("The archive is damaged: " + errorText(api, reader.get()) + ".");
        // Each entry's data is read inside Extraction before the next header is asked for, since
        // libarchive gives an entry's data only until then.
        extraction.entry(reader.get(), entry);
    }
    // This runs only when every entry was handled. After a throw, the folders keep their
    // owner-writable modes, so the caller can remove them.
    extraction.finish();
}

}  // namespace sys
