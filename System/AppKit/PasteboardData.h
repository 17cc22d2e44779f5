#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "System/Foundation/Data.h"
#include "System/Foundation/FileDescriptor.h"

namespace sys {

// The bytes of one type of a pasteboard item, held the way that costs least: in memory (text,
// small things), in a file that the kernel copies into the store (an image passed on as it
// is, or an item read back from the store), or made only as they are written (an image
// converted for the pasteboard), so an item waiting for its turn holds no bytes at all.
// Immutable; safe to share between threads.
class PasteboardData {
public:
    using Writer = std::function<void(const std::uint8_t* bytes, std::size_t count)>;
    using Producer = std::function<void(const Writer& write)>;
    // Gives a new descriptor open on the file, or throws sys::Error when the file is not the
    // one meant any more.
    using Opener = std::function<FileDescriptor()>;

    static std::shared_ptr<const PasteboardData> inMemory(std::shared_ptr<const Data> bytes);
    static std::shared_ptr<const PasteboardData> inMemory(Data bytes);
    // A file's bytes may be copied into a store's folder ahead of their write, while the
    // writer waits for something else; the write then only gives the copy its name.
    struct Ahead {
        // Gives the copy made ahead into the folder `folderFd` the name `name` there: its size,
        // or nullopt when there is none in that folder (the store copies the file then).
        std::function<std::optional<std::uint64_t>(int folderFd, const std::string& name)> place;
        // The bytes now stand in the store of folder `folderFd`, whose lock is held.
        std::function<void(int folderFd)> stored;
    };

    // The first `count` bytes of a file.
    static std::shared_ptr<const PasteboardData> inFile(Opener open, std::uint64_t count, Ahead ahead = {});
    // Bytes `produce` makes each time they are wanted, handing them to its writer piece by
    // piece; what it throws comes out of writeTo() and data().
    static std::shared_ptr<const PasteboardData> produced(Producer produce);

    // The number of bytes, when it is known before they are made.
    std::optional<std::uint64_t> count() const;
    // Writes every byte to `fd` (a new, empty file named `path` in errors): memory with write,
    // a file copied by the kernel, made bytes as they come. Throws sys::Error.
    void writeTo(int fd, const std::string& path) const;
    // Every byte in memory: the bytes themselves, or read or made anew. Throws sys::Error.
    std::shared_ptr<const Data> data() const;
    // For bytes in a file, a new descriptor on it; an invalid one otherwise.
    FileDescriptor openFile() const;
    // The copy made ahead into `folderFd`, named `name` there: its size, or nullopt when none.
    std::optional<std::uint64_t> placeAhead(int folderFd, const std::string& name) const;
    // Tells bytes that may be copied ahead that they are in the store of `folderFd`.
    void stored(int folderFd) const;

    // Public for make_shared; use the factories above.
    PasteboardData() = default;

private:
    std::shared_ptr<const Data> memory_;
    Opener open_;
    std::uint64_t count_ = 0;
    Producer produce_;
    Ahead ahead_;
};

}  // namespace sys
