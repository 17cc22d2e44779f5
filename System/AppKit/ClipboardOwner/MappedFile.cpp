/*
 * Maps the first bytes of an open file read-only and shared, and hands them out behind a
 * shared_ptr whose destructor unmaps them, so the mapping lives as long as its last holder.
 */
#include "System/AppKit/ClipboardOwner/MappedFile.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>

#include "System/Foundation/Error.h"

namespace sys {

std::shared_ptr<const MappedFile> MappedFile::map(int fd, std::size_t size) {
    // mmap rejects a zero length, so an empty file gets a null mapping that the destructor skips.
    if (size == 0) return std::shared_ptr<const MappedFile>(new MappedFile(nullptr, 0));
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw Error::posix(errno);
    // Pages past the file's end would fault on reading.
    if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) < size)
        throw Error::withDescription(NSCocoaErrorDomain, NSFileReadCorruptFileError,
                                     "The pasteboard's file is shorter than recorded.");
    void* bytes = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (bytes == MAP_FAILED) throw Error::posix(errno);
    // Readers take it from start to end, once.
    ::madvise(bytes, size, MADV_SEQUENTIAL);
    return std::shared_ptr<const MappedFile>(new MappedFile(static_cast<const std::uint8_t*>(bytes), size));
}

MappedFile::~MappedFile() {
    // bytes_ is null only for the empty case, where nothing was mapped.
    if (bytes_) ::munmap(const_cast<std::uint8_t*>(bytes_), size_);
}

}  // namespace sys
