#include "System/Graphics/detail/EncodedBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "System/Foundation/Error.h"
#include "System/Foundation/FileSupport.h"

namespace sys::detail {

namespace {

// Large enough that a read costs little per byte, small enough to be no copy of the file.
constexpr std::size_t kScanBlock = std::size_t{256} << 10;
// What a short read (a header) fetches at once.
constexpr std::size_t kTakeBlock = std::size_t{64} << 10;

std::string fileName(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// O_NONBLOCK: opening a pipe must not wait for a writer; it is refused once it is open.
FileDescriptor openForReading(const std::string& path) { return FileDescriptor::open(path, O_RDONLY | O_NONBLOCK); }

[[noreturn]] void notAFile(const std::string& name) {
    throw Error::withDescription(NSCocoaErrorDomain, NSFileReadUnknownError,
                                 "\u201c" + name + "\u201d is not a file.");
}

}  // namespace

EncodedBytes::EncodedBytes(std::shared_ptr<const Data> data)
    : data_(std::move(data)), memory_(data_ ? data_->bytes() : nullptr), inMemory_(true),
      count_(data_ ? data_->count() : 0) {}

EncodedBytes::EncodedBytes(const std::uint8_t* bytes, std::size_t count)
    : memory_(bytes), inMemory_(true), count_(bytes ? count : 0) {}

EncodedBytes::~EncodedBytes() = default;

std::shared_ptr<const EncodedBytes> EncodedBytes::file(const std::string& path) {
    FileDescriptor fd = openForReading(path);
    if (!fd) throw fileError(errno, path, FileOperation::read);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw fileError(errno, path, FileOperation::read);
    // A folder, a device or a pipe is never an image, and reading one could block or never end.
    if (!S_ISREG(st.st_mode)) notAFile(fileName(path));
    std::shared_ptr<EncodedBytes> bytes(new EncodedBytes());
    bytes->path_ = path;
    bytes->count_ = static_cast<std::uint64_t>(st.st_size);
    bytes->device_ = st.st_dev;
    bytes->inode_ = st.st_ino;
    bytes->modifiedSeconds_ = st.st_mtim.tv_sec;
    bytes->modifiedNanoseconds_ = st.st_mtim.tv_nsec;
    return bytes;
}

std::shared_ptr<const EncodedBytes> EncodedBytes::file(FileDescriptor file, const std::string& name) {
    struct stat st {};
    if (!file || ::fstat(file.get(), &st) != 0) throw fileError(file ? errno : EBADF, name, FileOperation::read);
    if (!S_ISREG(st.st_mode)) notAFile(name);
    std::shared_ptr<EncodedBytes> bytes(new EncodedBytes());
    bytes->held_ = std::move(file);
    bytes->heldName_ = name;
    bytes->count_ = static_cast<std::uint64_t>(st.st_size);
    return bytes;
}

std::string EncodedBytes::name() const { return held_ ? heldName_ : path_; }

void EncodedBytes::changed() const {
    throw Error(NSCocoaErrorDomain, NSFileReadUnknownError,
                {{NSLocalizedDescriptionKey,
                  "The file \u201c" + fileName(name()) + "\u201d changed after it was opened."},
                 {NSFilePathErrorKey, name()}});
}

FileDescriptor EncodedBytes::openFile() const {
    if (inMemory_) return FileDescriptor();
    if (held_) {
        FileDescriptor file = held_.reopen();
        if (!file) throw fileError(errno, heldName_, FileOperation::read);
        return file;
    }
    FileDescriptor file = openForReading(path_);
    if (!file) throw fileError(errno, path_, FileOperation::read);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) throw fileError(errno, path_, FileOperation::read);
    if (st.st_dev != device_ || st.st_ino != inode_ || static_cast<std::uint64_t>(st.st_size) != count_ ||
        st.st_mtim.tv_sec != modifiedSeconds_ || st.st_mtim.tv_nsec != modifiedNanoseconds_)
        changed();
    // Reads from here on block as file reads do.
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    return file;
}

void EncodedBytes::readFile(int file, std::uint64_t offset, void* into, std::size_t count) const {
    const long long n = readAt(file, offset, into, count);
    if (n < 0) throw fileError(errno, name(), FileOperation::read);
    // Shorter than it was when opened: cut by someone else since.
    if (static_cast<std::size_t>(n) != count) changed();
}

std::shared_ptr<const Data> EncodedBytes::load() const {
    if (data_) return data_;
    if (inMemory_) return std::make_shared<const Data>(memory_, count_);
    Data data;
    data.vector().resize(static_cast<std::size_t>(count_));
    readFile(openFile().get(), 0, data.mutableBytes(), data.count());
    return std::make_shared<const Data>(std::move(data));
}

EncodedBytes::Reader::Reader(const EncodedBytes& bytes) : bytes_(bytes), file_(bytes.openFile()) {
    if (file_) ::posix_fadvise(file_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
}

void EncodedBytes::Reader::need(std::uint64_t length) const {
    if (length > remaining())
        throw Error(NSCocoaErrorDomain, NSFileReadCorruptFileError,
                    {{NSLocalizedDescriptionKey, "The data is shorter than expected."}});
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
    bytes_.readFile(file_.get(), from, block_.get(), length);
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
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, kScanBlock));
        if (bytes_.inMemory_) {
            piece(bytes_.memory_ + position_, n);
        } else if (position_ >= blockStart_ && position_ < blockStart_ + blockLength_) {
            // What the block already holds first, then whole blocks.
            n = std::min<std::size_t>(n, blockStart_ + blockLength_ - position_);
            piece(block_.get() + (position_ - blockStart_), n);
        } else {
            // A whole block, not just this run: image data comes in many short chunks, and the
            // headers and checksums between them are then read from the block too.
            fill(position_, static_cast<std::size_t>(std::min<std::uint64_t>(bytes_.count_ - position_, kScanBlock)));
            piece(block_.get(), n);
        }
        position_ += n;
        length -= n;
    }
}

}  // namespace sys::detail
