#pragma once

#include <filesystem>
#include <vector>

#include "System/AppKit/ClipboardOwner/SelectionServer.h"
#include "System/AppKit/ClipboardOwner/XConnection.h"
#include "System/AppKit/PasteboardStore.h"

namespace sys {

// Owns the CLIPBOARD selection for one pasteboard while it holds the owner's lock: serves the
// store's newest generation, follows each change of the store's folder, and ends when another
// application takes the selection, on SIGTERM, SIGINT or SIGHUP (the lock let go, the store
// left as it is), or when the writer that started it ahead of its write goes without writing.
//
// Writers talk to it on sockets: the one its starter handed it, and those accepted on the
// owner's socket beside its lock. Each byte a writer sends asks "serve what the store holds
// now", and is answered with one byte once that is on the desktop.
class ClipboardOwner {
public:
    struct Setup {
        std::filesystem::path lockPath;
        int lockFd = -1;     // holding the owner's lock
        int writerFd = -1;   // the writer's socket, -1 for none
        // Started ahead of a write: nothing is served until the store changes or the writer asks.
        bool waitForWriter = false;
    };

    ClipboardOwner(XConnection& x, PasteboardStore store, Setup setup);
    // Serves until the owner ends; the exit status.
    int run();

    // What a generation is offered as on the desktop: every type of every item under its MIME
    // names (the first item offering a type wins), text and file URLs with their X11 aliases,
    // and our mark with the change count. Files are mapped, not read.
    static std::vector<SelectionServer::Target> targetsFor(const PasteboardContents& contents);

private:
    // Serves the store's generation; false when it could not be read or taken.
    bool reload();
    void lost();
    void end();
    void hear(int writer);
    void answer(int writer);
    void forget(int writer);
    void listen();
    void stopListening();
    bool drainStoreEvents();

    XConnection& x_;
    PasteboardStore store_;
    Setup setup_;
    SelectionServer server_;
    int inotify_ = -1;
    int signals_ = -1;
    int listener_ = -1;
    std::vector<int> writers_;
    int served_ = -1;
    bool everServed_ = false;
    bool running_ = true;
};

}  // namespace sys
