#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "System/AppKit/detail/NSImageAheadQueue.h"
#include "System/Foundation/FileDescriptor.h"

namespace sys::detail {

struct NSImageCopyAheadSlot {
    std::uint64_t image = 0;  // 0 while the image is still being checked
    const ImageSource* checked = nullptr;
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
// and at exit; one left by a killed process is removed by the store's next write. An image
// written out of the listed order is copied as it is written, as it would be without this.
// Once a pasteboard has prepared for writing, a file made into an image is copied into that
// pasteboard's folder already while it is checked, when no other copy is under way.
class NSImageCopyAhead : public NSImageAheadQueue<NSImageCopyAheadSlot> {
public:
    static NSImageCopyAhead& shared();

    // The folder of a pasteboard that will be written soon.
    void prepared(FileDescriptor folder);
    // `source`'s file is about to be checked for an image: copied meanwhile when a folder was
    // prepared and no copy is under way.
    void checking(const std::shared_ptr<const ImageSource>& source);
    // The check of `source` failed: its copy, if one was started, is removed.
    void failed(const ImageSource* source);
    // Lists an image by a number that no other image of the process has (the copy started
    // while its source was checked becomes its own).
    void enlist(std::uint64_t image, std::shared_ptr<const ImageSource> source);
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
    void startCopyLocked(std::uint64_t image, const ImageSource* checked, std::shared_ptr<const ImageSource> source,
                         int folderFd);
    void copy(const std::shared_ptr<Slot>& slot, std::shared_ptr<const ImageSource> source);
    // Removes the slot's copy, now when it is finished, else by its worker when it is.
    static void abandonLocked(Slot& slot);
    static void removeCopy(Slot& slot);
    void removeAtExit();

    FileDescriptor prepared_;
};

}  // namespace sys::detail
