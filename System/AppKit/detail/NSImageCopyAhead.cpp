#include "System/AppKit/detail/NSImageCopyAhead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "System/AppKit/PasteboardStore.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/FileSupport.h"
#include "System/Graphics/ImageSource.h"

namespace sys::detail {

namespace {

// Named in errors, which go no further than the write that then copies the file itself.
constexpr const char* kCopyName = "the pasteboard's copy made ahead";

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

NSImageCopyAhead& NSImageCopyAhead::shared() {
    // Never destroyed: a worker may still be copying when the process exits.
    static auto* ahead = new NSImageCopyAhead();
    return *ahead;
}

NSImageCopyAhead::NSImageCopyAhead() {
    // A process that ends normally leaves no copy behind for the next writer to sweep.
    std::atexit([] { shared().removeAtExit(); });
}

void NSImageCopyAhead::prepared(FileDescriptor folder) {
    std::lock_guard lock(mutex_);
    prepared_ = std::move(folder);
}

void NSImageCopyAhead::checking(const std::shared_ptr<const ImageSource>& source) {
    std::lock_guard lock(mutex_);
    if (slot_ || !prepared_ || !source->inFile()) return;
    startCopyLocked(0, source.get(), source, prepared_.get());
}

void NSImageCopyAhead::failed(const ImageSource* source) {
    std::lock_guard lock(mutex_);
    if (slot_ && slot_->image == 0 && slot_->checked == source) {
        abandonLocked(*slot_);
        slot_.reset();
    }
}

void NSImageCopyAhead::enlist(std::uint64_t image, std::shared_ptr<const ImageSource> source) {
    std::lock_guard lock(mutex_);
    if (slot_ && slot_->image == 0 && slot_->checked == source.get()) {
        slot_->image = image;
        slot_->checked = nullptr;
        return;
    }
    listed_.push_back({image, std::move(source)});
}

void NSImageCopyAhead::forget(std::uint64_t image) {
    std::lock_guard lock(mutex_);
    unlistLocked(image);
    if (slot_ && slot_->image == image) {
        abandonLocked(*slot_);
        slot_.reset();
    }
}

std::optional<std::uint64_t> NSImageCopyAhead::place(std::uint64_t image, int folderFd, const std::string& name) {
    std::unique_lock lock(mutex_);
    auto slot = finishedSlotLocked(image, lock);
    if (!slot || slot->name.empty()) return std::nullopt;
    // A second name, not a rename: the store's watchers take a file moved in for a new
    // generation, which only the manifest's replacement makes. A copy made for a folder on
    // another file system cannot be named there.
    struct stat held {}, named {};
    if (::fstat(slot->file.get(), &held) != 0 ||
        ::linkat(slot->folder.get(), slot->name.c_str(), folderFd, name.c_str(), 0) != 0) {
        removeCopy(*slot);
        return std::nullopt;
    }
    if (::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(named, held) ||
        static_cast<std::uint64_t>(held.st_size) != slot->size) {
        ::unlinkat(folderFd, name.c_str(), 0);
        removeCopy(*slot);
        return std::nullopt;
    }
    const std::uint64_t size = slot->size;
    removeCopy(*slot);
    return size;
}

void NSImageCopyAhead::stored(std::uint64_t image, int folderFd) {
    std::lock_guard lock(mutex_);
    unlistLocked(image);
    // The next one is copied while the writer pauses.
    startNextLocked(folderFd);
}

void NSImageCopyAhead::startNextLocked(int folderFd) {
    auto next = nextLocked();
    if (!next) return;
    startCopyLocked(next->image, nullptr, std::move(next->source), folderFd);
}

void NSImageCopyAhead::startCopyLocked(std::uint64_t image, const ImageSource* checked,
                                       std::shared_ptr<const ImageSource> source, int folderFd) {
    auto slot = std::make_shared<Slot>();
    slot->image = image;
    slot->checked = checked;
    // Without its own descriptor on the folder it is copied as it is written.
    slot->folder = FileDescriptor(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    if (!slot->folder) return;
    startLocked(slot);
    DispatchQueue::global(QoS::userInitiated).async(
        [this, slot, source = std::move(source)]() mutable { copy(slot, std::move(source)); });
}

void NSImageCopyAhead::copy(const std::shared_ptr<Slot>& slot, std::shared_ptr<const ImageSource> source) {
    TemporaryFile temp;
    bool copied = false;
    try {
        temp = createTemporaryFile(slot->folder.get(), PasteboardStore::aheadFileName, kCopyName);
        {
            std::lock_guard lock(mutex_);
            if (slot->abandoned) {
                ::unlinkat(slot->folder.get(), temp.name.c_str(), 0);
                doneLocked(*slot);
                return;
            }
            // Named now, so that it is removed whenever the image goes.
            slot->name = temp.name;
        }
        const FileDescriptor from = source->openFile();
        copyFileContents(from.get(), temp.fd.get(), source->byteCount(), kCopyName);
        copied = true;
    } catch (const Error&) {
        // The write copies the file itself and meets the same failure there.
    }
    std::lock_guard lock(mutex_);
    if (copied && !slot->abandoned) {
        slot->file = std::move(temp.fd);
        slot->size = source->byteCount();
    } else {
        removeCopy(*slot);
    }
    doneLocked(*slot);
}

void NSImageCopyAhead::abandonLocked(Slot& slot) {
    slot.abandoned = true;
    // Its worker goes on into a file without a name, which goes with its descriptor.
    removeCopy(slot);
}

void NSImageCopyAhead::removeCopy(Slot& slot) {
    if (!slot.name.empty()) ::unlinkat(slot.folder.get(), slot.name.c_str(), 0);
    slot.name.clear();
    slot.file.reset();
}

void NSImageCopyAhead::removeAtExit() {
    std::lock_guard lock(mutex_);
    listed_.clear();
    if (slot_) abandonLocked(*slot_);
    slot_.reset();
}

}  // namespace sys::detail
