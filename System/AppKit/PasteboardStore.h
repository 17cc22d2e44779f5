#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "System/AppKit/PasteboardBackend.h"
#include "System/Foundation/FileDescriptor.h"

namespace sys {

// The per-user pasteboard store, the default backend: a folder per pasteboard under
// $XDG_RUNTIME_DIR/corvale-pasteboard/ (else /tmp/corvale-pasteboard-<uid>/), private to the
// user, that outlives the processes writing it.
//
// Each generation's bytes go to new item files; then one manifest, which holds the change
// count and names the files, is atomically replaced. Writers hold an exclusive flock on the
// folder's lock file, readers a shared one, so a reader sees the old generation or the new
// one, never a part of either, and files no manifest names any more are removed safely.
class PasteboardStore : public PasteboardBackend {
public:
    // The store of pasteboard `name`; the root folder is found at each call, so a change of
    // XDG_RUNTIME_DIR takes effect at once.
    explicit PasteboardStore(std::string name);
    // A store below an explicit root folder (the folder holding the pasteboards).
    PasteboardStore(std::string name, std::filesystem::path root);

    // $XDG_RUNTIME_DIR/corvale-pasteboard when XDG_RUNTIME_DIR is an absolute path, else
    // /tmp/corvale-pasteboard-<uid>.
    static std::filesystem::path defaultRoot();
    // The folder name of a pasteboard: any name, escaped so it is one safe path component.
    static std::string folderName(const std::string& name);
    // Opens the lock file `name` in the store's folder `folderFd` (made when missing), never
    // through a link and never blocking. An entry there that is no plain file (a link, a FIFO)
    // is replaced by one, so it cannot keep writers or owners out for good. An invalid
    // descriptor, errno set, when that fails.
    static FileDescriptor openLockFile(int folderFd, const std::string& name);

    // What the temporary files of copies made ahead into a pasteboard's folder are named
    // after (createTemporaryFile): each write removes those of writers that have gone.
    static constexpr const char* aheadFileName = "item";

    const std::string& name() const { return name_; }
    std::filesystem::path folder() const;
    // Makes the pasteboard's folder (and the root) when missing, private to the user, so it
    // can be watched before the first write; the folder, opened. Throws sys::Error when it is
    // not safe to use.
    FileDescriptor prepareFolder() const;
    FileDescriptor prepareForWriting() override { return prepareFolder(); }

    int changeCount() const override;
    PasteboardContents contents() const override;
    std::vector<std::vector<std::string>> itemTypes() const override;
    std::optional<Data> dataForType(const std::string& type) const override;
    int replace(std::vector<NSPasteboardItem> items) override;
    bool appendItems(int changeCount, std::vector<NSPasteboardItem> items) override;
    // replace(), only while the pasteboard is still at `changeCount`; the new change count, or
    // 0 when someone changed it first.
    int replaceIfUnchanged(int changeCount, std::vector<NSPasteboardItem> items);
    bool addTypes(int changeCount, std::size_t index, const std::vector<std::string>& types) override;
    bool setData(int changeCount, std::size_t index, const std::string& type,
                 std::shared_ptr<const PasteboardData> data) override;

private:
    std::filesystem::path root() const;

    std::string name_;
    std::optional<std::filesystem::path> root_;
};

}  // namespace sys
