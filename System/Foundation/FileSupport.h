#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "System/Foundation/Data.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/FileDescriptor.h"

namespace sys {

enum class FileOperation { read, write, remove, move, copy };

// The platform's error for a failed file operation: NSCocoaErrorDomain with the file code
// that matches the errno (no such file, no permission, exists, out of space, ...), a sentence
// naming the item, and its path under NSFilePathErrorKey.
Error fileError(int errnoValue, const std::string& path, FileOperation operation);

// Writes every byte, going on after interruptions; false (errno set) on failure.
bool writeAll(int fd, const void* bytes, std::size_t count);
// Appends everything left to read from the descriptor; false (errno set) on failure.
bool readAll(int fd, Data& into);
// Reads `count` bytes at `offset` without moving the descriptor's position, going on after
// interruptions and short reads: the number read, fewer only where the file ends; -1 (errno
// set) on failure.
long long readAt(int fd, std::uint64_t offset, void* into, std::size_t count);
// Copies the first `count` bytes of `from` to `to` at its position: inside the kernel where
// it can (sharing blocks where the file system does), else through a small buffer, never
// through memory of ours. Throws fileError (write, `path` names the target); a source that
// ends early throws NSFileReadCorruptFileError. With `copied`, the count so far is reported
// after each step of a few megabytes, on the calling thread.
void copyFileContents(int from, int to, std::uint64_t count, const std::string& path,
                      const std::function<void(std::uint64_t copied)>& copied = {});

// Makes the folder at `path` and every missing folder above it (mkdir -p). The folders it
// makes get `mode` exactly, whatever the umask; without a mode, 0777 less the umask, as
// mkdir gives. Folders that exist are left as they are. Throws fileError (write) naming the
// folder that could not be made; a non-folder at `path` is reported as existing, one above
// it as no such folder. Returns the folders this call made, outermost first, so that whoever
// made them can take them away again.
std::vector<std::string> makeFolders(const std::string& path, std::optional<unsigned> mode);

// Whether a replacement must survive a crash of the machine, or only be whole to readers.
enum class Durability { none, durable };

// Replaces the file at `path` with `count` bytes so that a reader sees the old contents or
// the new, never a mixture: the bytes go to a temporary file in the same folder that is
// renamed over the target. The new file gets `mode` exactly. Durable replacements flush the
// file before the rename and the folder after it. On failure the target is left as it was,
// the temporary file is removed, and fileError (write, `path`) is thrown.
// The temporary file stays locked (flock) until it is renamed, and each replacement first
// removes the temporaries of the same target that no writer holds: those of writers killed
// midway, in any process. A live writer's temporary is never touched.
void replaceFileAtomically(const std::string& path, const void* bytes, std::size_t count,
                           unsigned mode, Durability durability);
// The same for the file `name` inside the open folder `folderFd`; `path` names it in errors.
void replaceFileAtomically(int folderFd, const std::string& name, const void* bytes,
                           std::size_t count, unsigned mode, Durability durability,
                           const std::string& path);
// The same with the contents written by `write` into the temporary file's descriptor, for
// contents streamed from elsewhere; it answers false (errno set) when it could not.
using ContentWriter = std::function<bool(int fd)>;
void replaceFileAtomically(const std::string& path, const ContentWriter& write, unsigned mode,
                           Durability durability);
void replaceFileAtomically(int folderFd, const std::string& name, const ContentWriter& write,
                           unsigned mode, Durability durability, const std::string& path);
// How the names of the temporary files of a replacement of `name` begin: a writer that
// crashed midway leaves such a file behind, until the next replacement of `name`.
std::string temporaryFilePrefix(const std::string& name);
// A new temporary file of `name` in `folderFd` (mode 0600, named with the prefix above),
// locked as in flight for as long as its descriptor stays open: what the replacements do
// before they rename, for a file that is given its final name some other way. Throws
// fileError (write, `path`).
struct TemporaryFile {
    FileDescriptor fd;
    std::string name;
};
TemporaryFile createTemporaryFile(int folderFd, const std::string& name, const std::string& path);
// Removes the temporaries of `name` in `folderFd` that no writer holds locked any more: those
// of writers killed midway, in any process.
void removeStaleTemporaries(int folderFd, const std::string& name);

// The user's own home folder, outside any container: $HOME when it is an absolute path,
// else the password database's entry, else "/". Without a trailing "/".
std::string realHomeDirectory();
// The XDG base folders: the variable when it holds an absolute path, else the default below
// the home. An empty or relative value is ignored, as the base-directory rules say.
std::string xdgDataHome();    // $XDG_DATA_HOME, ~/.local/share
std::string xdgConfigHome();  // $XDG_CONFIG_HOME, ~/.config
std::string xdgCacheHome();   // $XDG_CACHE_HOME, ~/.cache
// $XDG_RUNTIME_DIR under the same rule. The rules give it no default, so without one the
// caller chooses its own fallback.
std::optional<std::string> xdgRuntimeDirectory();
// Where installed data is looked up, most important first: xdgDataHome(), then each absolute
// folder of $XDG_DATA_DIRS (else /usr/local/share and /usr/share), without repeats.
std::vector<std::string> xdgDataSearchPath();
// The same for configuration: xdgConfigHome(), then $XDG_CONFIG_DIRS (else /etc/xdg).
std::vector<std::string> xdgConfigSearchPath();

// The program `name` as the shell would find it: the first executable file of that name in an
// absolute folder of $PATH; nullopt when there is none.
std::optional<std::string> executableOnPath(const std::string& name);

}  // namespace sys
