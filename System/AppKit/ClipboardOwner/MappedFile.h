#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace sys {

// The first bytes of an open file, mapped read-only: served to the X server straight from the
// page cache, so a large image is never copied into our memory. The store never rewrites an
// item's file (a new generation gets new files), so the mapping stays valid after the store
// has moved on.
class MappedFile {
public:
    // Maps `size` bytes of `fd` (which may be closed afterwards); throws sys::Error when the
    // file is shorter or cannot be mapped.
    static std::shared_ptr<const MappedFile> map(int fd, std::size_t size);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const std::uint8_t* bytes() const { return bytes_; }
    std::size_t size() const { return size_; }

private:
    MappedFile(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    const std::uint8_t* bytes_;
    std::size_t size_;
};

}  // namespace sys
