#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "System/AppKit/detail/NSImageAheadQueue.h"
#include "System/Foundation/FileDescriptor.h"

namespace sys::detail {

struct NSImageCopyAheadSlot {
    std::uint64_t image = 0;
    FileDescriptor folder;
    bool done = false;
    bool abandoned = false;
    // The temporary copy, locked while `file` is open; no name when it failed or went.
    std::string name;
    FileDescriptor file;
    std::uint64_t size = 0;
};

// Copies the file of the next image into the pasteboard store ahead of its write. Images made
// from files are listed in the order they are made; once an image's bytes stand in a store,
// the next listed image's file is copied on a worker thread into a temporary file of that
// store's folder while the writer pauses, and its write gives the copy its item name instead
// of copying. At most one copy is made ahead, so the store holds at most one file more than
// it names. A copy is locked while this process holds it, and removed when its image goes
// and at exit; one left by a killed process is removed by the store's next write. An image written out of the listed order is copied as it is
// written, as it would be without this.
class NSImageCopyAhead : public NSImageAheadQueue<NSImageCopyAheadSlot> {
public:
    static NSImageCopyAhead& shared();

    // Forgets an image that goes away, and removes the copy made for it.
    void forget(std::uint64_t image);
    // Names the copy made ahead for `image` `name` in the folder `folderFd` (waiting for it
    // when it is being made): its size, or nullopt when there is none there.
    std::optional<std::uint64_t> place(std::uint64_t image, int folderFd, const std::string& name);
    // The image's bytes stand in the store of `folderFd`: the next listed image is copied
    // there.
    void stored(std::uint64_t image, int folderFd);

private:
    using Slot = NSImageCopyAheadSlot;

    NSImageCopyAhead();
    void startNextLocked(int folderFd);
    void copy(const std::shared_ptr<Slot>& slot, std::shared_ptr<const ImageSource> source);
    // Removes the slot's copy, now when it is finished, else by its worker when it is.
    static void abandonLocked(Slot& slot);
    static void removeCopy(Slot& slot);
    void removeAtExit();
};

}  // namespace sys::detail
