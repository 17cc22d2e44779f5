/*
 * Holds one type's bytes in memory, as a file opener with a byte count, or as a producer run on
 * demand. Each factory sets one of these sources. count, writeTo and data choose the form by
 * checking memory first, then the producer, else the file. The Ahead callbacks are only passed on
 * to the store.
 */
#include "System/AppKit/PasteboardData.h"

#include <cerrno>

#include "System/Foundation/Error.h"
#include "System/Foundation/FileSupport.h"

namespace sys {

// A null pointer gives null, not empty data; the count is taken once from the bytes.
std::shared_ptr<const PasteboardData> PasteboardData::inMemory(std::shared_ptr<const Data> bytes) {
    if (!bytes) return nullptr;
    auto data = std::make_shared<PasteboardData>();
    data->memory_ = std::move(bytes);
    data->count_ = data->memory_->count();
    return data;
}

std::shared_ptr<const PasteboardData> PasteboardData::inMemory(Data bytes) {
    return inMemory(std::make_shared<const Data>(std::move(bytes)));
}

std::shared_ptr<const PasteboardData> PasteboardData::inFile(Opener open, std::uint64_t count, Ahead ahead) {
    auto data = std::make_shared<PasteboardData>();
    data->open_ = std::move(open);
    data->count_ = count;
    data->ahead_ = std::move(ahead);
    return data;
}

std::shared_ptr<const PasteboardData> PasteboardData::produced(Producer produce) {
    auto data = std::make_shared<PasteboardData>();
    data->produce_ = std::move(produce);
    return data;
}

// Produced bytes have no size until they are made, so nullopt; the memory and file forms report
// the stored count.
std::optional<std::uint64_t> PasteboardData::count() const {
    if (produce_) return std::nullopt;
    return count_;
}

FileDescriptor PasteboardData::openFile() const { return open_ ? open_() : FileDescriptor(); }

std::optional<std::uint64_t> PasteboardData::placeAhead(int folderFd, const std::string& name) const {
    if (!ahead_.place) return std::nullopt;
    return ahead_.place(folderFd, name);
}

void PasteboardData::stored(int folderFd) const {
    if (ahead_.stored) ahead_.stored(folderFd);
}

void PasteboardData::writeTo(int fd, const std::string& path) const {
    if (memory_) {
        if (!writeAll(fd, memory_->bytes(), memory_->count())) throw fileError(errno, path, FileOperation::write);
    } else if (produce_) {
        // Each piece is written as it arrives; a failed write throws out through the producer and
        // stops it.
        produce_([&](const std::uint8_t* bytes, std::size_t count) {
            if (!writeAll(fd, bytes, count)) throw fileError(errno, path, FileOperation::write);
        });
    } else {
        // Only the first count_ bytes are copied, even if the file has grown since.
        copyFileContents(open_().get(), fd, count_, path);
    }
}

std::shared_ptr<const Data> PasteboardData::data() const {
    // The bytes in memory are shared, not copied.
    if (memory_) return memory_;
    Data bytes;
    if (produce_) {
        produce_([&](const std::uint8_t* piece, std::size_t count) { bytes.append(piece, count); });
    } else {
        const FileDescriptor file = open_();
        bytes.vector().resize(static_cast<std::size_t>(count_));
        // One positional read at offset 0: with count_ 100 and only 60 bytes left in the file, n
        // is 60 and the corrupt-file error follows.
        const long long n = readAt(file.get(), 0, bytes.mutableBytes(), bytes.count());
        if (n < 0) throw Error::posix(errno);
        if (static_cast<std::uint64_t>(n) != count_)
            throw Error::withDescription(NSCocoaErrorDomain, NSFileReadCorruptFileError,
                                         "The file ended before all of its data was read.");
    }
    return std::make_shared<const Data>(std::move(bytes));
}

}  // namespace sys
