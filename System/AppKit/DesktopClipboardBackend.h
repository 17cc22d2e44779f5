#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "System/AppKit/PasteboardStore.h"

namespace sys {

// The general pasteboard on an X11 desktop (XWayland included): the per-user store stays the
// source of truth between our processes, and every write that leaves items is also handed to
// the desktop clipboard. That is done by a helper of ours (corvale-clipboard, its own
// executable, so this process never loads a desktop library), started detached when none
// runs for this user and display, which takes the CLIPBOARD selection, serves the store's
// newest generation, follows later writes, and ends when another application takes it.
//
// Reads come from the store while our owner holds the selection; when another application
// owns it, they come from the desktop (through the helper), and the store's change count
// moves on once to mark that change.
class DesktopClipboardBackend : public PasteboardBackend, public std::enable_shared_from_this<DesktopClipboardBackend> {
public:
    // `helper` is the corvale-clipboard executable; `display` the X11 display it serves.
    DesktopClipboardBackend(std::string name, std::string display, std::filesystem::path helper,
                            std::optional<std::filesystem::path> storeRoot = std::nullopt);

    // The backend of pasteboard `name` for the session the environment describes (DISPLAY,
    // WAYLAND_DISPLAY): this one on X11, or null (the store alone) without a desktop, on a
    // Wayland session without XWayland, or when the helper is missing; the last two say so in
    // one line on standard error.
    static std::shared_ptr<PasteboardBackend> forSession(const std::string& name, const char* display,
                                                         const char* waylandDisplay);
    // Where corvale-clipboard is looked for, from the running executable; nullopt when absent.
    static std::optional<std::filesystem::path> findHelper();

    int changeCount() const override;
    PasteboardContents contents() const override;
    std::vector<std::vector<std::string>> itemTypes() const override;
    std::optional<Data> dataForType(const std::string& type) const override;
    int replace(std::vector<NSPasteboardItem> items) override;
    bool appendItems(int changeCount, std::vector<NSPasteboardItem> items) override;
    bool addTypes(int changeCount, std::size_t index, const std::vector<std::string>& types) override;
    bool setData(int changeCount, std::size_t index, const std::string& type,
                 std::shared_ptr<const PasteboardData> data) override;
    // Starts an owner when none runs, on a worker; it connects to the desktop while our bytes
    // are made, and takes the clipboard when our write is in the store. The store's folder.
    FileDescriptor prepareForWriting() override;

private:
    // Puts the store's generation on the desktop: the owner we started is asked and answers
    // once it serves it; else an owner is started when none holds the lock (a running one
    // follows the store by itself).
    void announce() const;
    // Starts an owner when none holds the lock, keeping our end of its socket; waits for it
    // to serve unless it is to wait for our write.
    void startOwner(bool waitForWriter) const;
    // Asks the owner we started to serve the store's generation now and waits (bounded) for
    // its answer; false when it has gone.
    bool askOwner() const;
    // The desktop's MIME types when another application owns the clipboard, else nullopt
    // (ours, or empty): the store is the truth then.
    std::optional<std::vector<std::string>> foreignMimeTypes() const;
    std::optional<std::string> helperOutput(const std::vector<std::string>& arguments) const;
    std::filesystem::path lockPath() const;

    PasteboardStore store_;
    std::string display_;
    std::filesystem::path helper_;
    std::optional<std::filesystem::path> storeRoot_;
    mutable std::mutex ownerMutex_;
    // Our end of a socket to the owner (the one we started, or a running one); invalid when none.
    mutable FileDescriptor owner_;
};

}  // namespace sys
