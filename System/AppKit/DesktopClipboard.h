#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "System/AppKit/NSPasteboardItem.h"
#include "System/Foundation/FileDescriptor.h"

namespace sys {

// What the general pasteboard's desktop backend and its clipboard helper (corvale-clipboard,
// the process that owns the X11 CLIPBOARD selection for us) agree on: the lock that keeps one
// owner per user and display, the names of the types on both sides, and the marks that tell
// our own generation from another application's.
struct DesktopClipboard {
    static constexpr const char* helperName = "corvale-clipboard";
    // Offered by our owner beside the item's types, holding the store's change count: a reader
    // seeing it knows the desktop holds our generation, and reads the store instead.
    static constexpr const char* ownerMime = "application/x-corvale-pasteboard";
    // The one declared type of the store's generation while another application owns the
    // desktop clipboard: readers then go to the desktop.
    static constexpr const char* foreignType = "com.torvane.corvale.desktop-clipboard";

    // The owner's lock file in the store's root folder, one per display.
    static std::filesystem::path ownerLockPath(const std::filesystem::path& storeRoot, const std::string& display);
    // Where the owner holding the lock at `lockPath` listens for writers.
    static std::filesystem::path ownerSocketPath(const std::filesystem::path& lockPath);
    // The owner's listening socket there (only the lock's holder may call it: a name left by
    // an owner that crashed is replaced), or a writer's connection to it; both non-blocking.
    // An invalid descriptor when that fails (no owner listens, a path too long for a socket).
    static FileDescriptor listenAsOwner(const std::filesystem::path& lockPath);
    static FileDescriptor connectToOwner(const std::filesystem::path& lockPath);
    // Takes the owner's lock without waiting: a descriptor holding it (the lock goes with the
    // open file, so a child handed the descriptor holds it), or an invalid one when an owner
    // holds it already or the file cannot be opened.
    static FileDescriptor takeOwnerLock(const std::filesystem::path& lockPath);
    // Lets go of the owner's lock on a descriptor from takeOwnerLock().
    static void releaseOwnerLock(int fd);
    // True while some process holds the owner's lock; the lock is only looked at, not taken,
    // so a writer deciding whether to start an owner is never misled.
    static bool ownerRunning(const std::filesystem::path& lockPath);

    // The MIME types a pasteboard type is offered under on the desktop (text and file URLs
    // are the helper's own business: their X11 aliases come with them).
    static std::vector<std::string> mimeTypes(const std::string& pasteboardType);
    // The pasteboard type a desktop MIME type is read as; nullopt for one we do not know.
    static std::optional<std::string> pasteboardType(const std::string& mime);

    // The generation that says "another application owns the desktop clipboard".
    static NSPasteboardItem foreignMarker();
    static bool isForeign(const std::vector<std::vector<std::string>>& itemTypes);
};

}  // namespace sys
