#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "System/Foundation/Data.h"
#include "System/Foundation/FileDescriptor.h"

namespace sys::detail {

// The encoded bytes of one image: in memory, or in a regular file that is read where it lies
// and never held whole, so an image waiting for its turn costs no memory. A file named by its
// path is opened anew for each read and must still be the one first opened (same file, size
// and modification time): bytes that changed after they were checked are never used. A file
// given as an open descriptor is read through it.
class EncodedBytes {
public:
    explicit EncodedBytes(std::shared_ptr<const Data> data);
    // Bytes that someone else keeps alive for as long as this object is used.
    EncodedBytes(const std::uint8_t* bytes, std::size_t count);
    // Opens a regular file. Throws sys::Error (Cocoa file-read codes); a folder, a device or
    // a pipe is refused as unreadable without being read.
    static std::shared_ptr<const EncodedBytes> file(const std::string& path);
    // The same for an open file; `name` names it in errors.
    static std::shared_ptr<const EncodedBytes> file(FileDescriptor file, const std::string& name);

    ~EncodedBytes();
    EncodedBytes(const EncodedBytes&) = delete;
    EncodedBytes& operator=(const EncodedBytes&) = delete;

    std::uint64_t count() const { return count_; }
    bool inMemory() const { return inMemory_; }
    // The bytes in memory, null for a file.
    const std::uint8_t* memory() const { return memory_; }
    // The file's path, empty for bytes in memory and for a file given open.
    const std::string& path() const { return path_; }

    // Reads the bytes front to back, with the file held open: a cursor that hands out short
    // runs of bytes at once and streams long ones in pieces of bounded size, so a file is read
    // in large blocks and never held whole.
    class Reader {
    public:
        explicit Reader(const EncodedBytes& bytes);
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        std::uint64_t position() const { return position_; }
        std::uint64_t remaining() const { return bytes_.count_ - position_; }

        // The next `length` bytes, valid until the next call; throws when fewer remain. Meant
        // for short runs (headers); long ones are streamed.
        const std::uint8_t* take(std::size_t length);
        // Hands the next `length` bytes to `piece` in order, in pieces of bounded size.
        void stream(std::uint64_t length, const std::function<void(const std::uint8_t*, std::size_t)>& piece);
        void skip(std::uint64_t length);

    private:
        void need(std::uint64_t length) const;
        void fill(std::uint64_t from, std::size_t length);

        const EncodedBytes& bytes_;
        FileDescriptor file_;
        std::uint64_t position_ = 0;
        std::unique_ptr<std::uint8_t[]> block_;
        std::size_t blockSize_ = 0;
        std::uint64_t blockStart_ = 0;
        std::size_t blockLength_ = 0;
    };

    // A new descriptor on the file, with a position of its own, checked to be the one first
    // opened; an invalid one for bytes in memory. Throws sys::Error.
    FileDescriptor openFile() const;
    // Reads `count` bytes at `offset` of the open `file`; throws when they are not all there.
    void readFile(int file, std::uint64_t offset, void* into, std::size_t count) const;
    // Every byte in memory: the bytes themselves when they are kept as Data, else a copy
    // (of the file read whole).
    std::shared_ptr<const Data> load() const;

private:
    EncodedBytes() = default;
    [[noreturn]] void changed() const;
    std::string name() const;

    std::shared_ptr<const Data> data_;
    const std::uint8_t* memory_ = nullptr;
    bool inMemory_ = false;
    std::string path_;
    FileDescriptor held_;  // a file given open
    std::string heldName_;
    std::uint64_t count_ = 0;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::int64_t modifiedSeconds_ = 0;
    long modifiedNanoseconds_ = 0;
};

}  // namespace sys::detail
