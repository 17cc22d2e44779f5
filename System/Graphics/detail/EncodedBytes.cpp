#include "System/Graphics/detail/EncodedBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "System/Foundation/Error.h"
#include "System/Foundation/FileSupport.h"

namespace sys::detail {

namespace {

// Large enough that a read costs little per byte, small enough to be no copy of the file.
constexpr std::size_t kScanBlock = std::size_t{1} << 20;
// What a short read (a header) fetches at once.
constexpr std::size_t kTakeBlock = std::size_t{64} << 10;

std::string fileName(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int openForReading(const std::string& path) {
    for (;;) {
        // O_NONBLOCK: opening a pipe must not wait for a writer; it is refused below.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

}  // namespace

EncodedBytes::EncodedBytes(std::shared_ptr<const Data> data)
    : data_(std::move(data)), memory_(data_ ? data_->bytes() : nullptr), inMemory_(true),
      count_(data_ ? data_->count() : 0) {}

EncodedBytes::EncodedBytes(const std::uint8_t* bytes, std::size_t count)
    : memory_(bytes), inMemory_(true), count_(bytes ? count : 0) {}

EncodedBytes::~EncodedBytes() = default;

std::shared_ptr<const EncodedBytes> EncodedBytes::file(const std::string& path) {
    int fd = openForReading(path);
    if (fd < 0) throw fileError(errno, path, FileOperation::read);
    struct stat st {};
    const int status = ::fstat(fd, &st);
    const int err = errno;
    ::close(fd);
    if (status != 0) throw fileError(err, path, FileOperation::read);
    // A folder, a device or a pipe is never an image, and reading one could block or never end.
    if (!S_ISREG(st.st_mode))
        throw Error::withDescription(NSCocoaErrorDomain, NSFileReadUnknownError,
                                     "\u201c" + fileName(path) + "\u201d is not a file.");
    std::shared_ptr<EncodedBytes> bytes(new EncodedBytes());
    bytes->path_ = path;
    bytes->count_ = static_cast<std::uint64_t>(st.st_size);
    bytes->device_ = st.st_dev;
    bytes->inode_ = st.st_ino;
    bytes->modifiedSeconds_ = st.st_mtim.tv_sec;
    bytes->modifiedNanoseconds_ = st.st_mtim.tv_nsec;
    return bytes;
}

void EncodedBytes::changed() const {
    throw Error(NSCocoaErrorDomain, NSFileReadUnknownError,
                {{NSLocalizedDescriptionKey,
                  "The file \u201c" + fileName(path_) + "\u201d changed after it was opened."},
                 {NSFilePathErrorKey, path_}});
}

int EncodedBytes::openFile() const {
    if (inMemory_) return -1;
    int fd = openForReading(path_);
    if (fd < 0) throw fileError(errno, path_, FileOperation::read);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        throw fileError(err, path_, FileOperation::read);
    }
    if (st.st_dev != device_ || st.st_ino != inode_ || static_cast<std::uint64_t>(st.st_size) != count_ ||
        st.st_mtim.tv_sec != modifiedSeconds_ || st.st_mtim.tv_nsec != modifiedNanoseconds_) {
        ::close(fd);
        changed();
    }
    // Reads from here on block as file reads do.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::shared_ptr<const Data> EncodedBytes::load() const {
    if (data_) return data_;
    if (inMemory_) return std::make_shared<const Data>(memory_, count_);
    Data data;
    data.vector().reserve(static_cast<std::size_t>(count_));
    Reader(*this).stream(count_, [&](const std::uint8_t* bytes, std::size_t n) { data.append(bytes, n); });
    return std::make_shared<const Data>(std::move(data));
}

EncodedBytes::Reader::Reader(const EncodedBytes& bytes) : bytes_(bytes), fd_(bytes.openFile()) {
    if (fd_ >= 0) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

EncodedBytes::Reader::~Reader() {
    if (fd_ >= 0) ::close(fd_);
}

void EncodedBytes::Reader::need(std::uint64_t length) const {
    if (length > remaining())
        throw Error(NSCocoaErrorDomain, NSFileReadCorruptFileError,
                    {{NSLocalizedDescriptionKey, "The data is shorter than expected."}});
}

void EncodedBytes::Reader::seek(std::uint64_t position) {
    position_ = std::min(position, bytes_.count_);
}

void EncodedBytes::Reader::skip(std::uint64_t length) {
    need(length);
    position_ += length;
}

void EncodedBytes::Reader::fill(std::uint64_t from, std::size_t length) {
    if (blockSize_ < length) {
        // Left uninitialised: every byte is read into before it is looked at.
        block_.reset(new std::uint8_t[length]);
        blockSize_ = length;
    }
    auto* out = block_.get();
    std::uint64_t at = from;
    std::size_t left = length;
    while (left > 0) {
        const ssize_t n = ::pread(fd_, out, left, static_cast<off_t>(at));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw fileError(errno, bytes_.path_, FileOperation::read);
        }
        // Shorter than it was when opened: cut by someone else since.
        if (n == 0) bytes_.changed();
        out += n;
        at += static_cast<std::uint64_t>(n);
        left -= static_cast<std::size_t>(n);
    }
    blockStart_ = from;
    blockLength_ = length;
}

const std::uint8_t* EncodedBytes::Reader::take(std::size_t length) {
    need(length);
    const std::uint64_t at = position_;
    position_ += length;
    if (bytes_.inMemory_) return bytes_.memory_ + at;
    if (at < blockStart_ || at + length > blockStart_ + blockLength_)
        fill(at, static_cast<std::size_t>(std::min<std::uint64_t>(bytes_.count_ - at, std::max(length, kTakeBlock))));
    return block_.get() + (at - blockStart_);
}

void EncodedBytes::Reader::stream(std::uint64_t length,
                                  const std::function<void(const std::uint8_t*, std::size_t)>& piece) {
    need(length);
    while (length > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, kScanBlock));
        if (bytes_.inMemory_) {
            piece(bytes_.memory_ + position_, n);
            position_ += n;
        } else if (position_ >= blockStart_ && position_ < blockStart_ + blockLength_) {
            // What the block already holds first, then whole blocks.
            const std::size_t held = std::min<std::size_t>(n, blockStart_ + blockLength_ - position_);
            piece(block_.get() + (position_ - blockStart_), held);
            position_ += held;
            length -= held;
            continue;
        } else {
            fill(position_, n);
            piece(block_.get(), n);
            position_ += n;
        }
        length -= n;
    }
}

}  // namespace sys::detail
