#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "System/AppKit/NSPasteboardItem.h"
#include "System/AppKit/NSPasteboardType.h"
#include "System/AppKit/NSPasteboardWriting.h"
#include "System/AppKit/PasteboardBackend.h"
#include "System/Foundation/Data.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/URL.h"

namespace sys {

// A named pasteboard shared by every process of the user. Writing follows the platform's
// rule: clearContents() (or declareTypes) takes ownership and bumps the change count; the
// writes after it land only while no one else has cleared the pasteboard since.
//
// A store that cannot be used (an unsafe folder, a full disk) makes reads empty and writes
// fail; the reason is printed once to standard error and kept in lastError().
class NSPasteboard {
public:
    static constexpr const char* generalName = "general";

    // The general pasteboard.
    static NSPasteboard& general();
    // The pasteboard with this name (the same object for the same name within a process); its
    // backend comes from the platform integration at the first use of the name.
    static std::shared_ptr<NSPasteboard> withName(const std::string& name);

    NSPasteboard(std::string name, std::shared_ptr<PasteboardBackend> backend);

    const std::string& name() const { return name_; }
    int changeCount() const;

    // Says that a write will come soon (before its bytes are ready), so the pasteboard is
    // ready for it when they are; changes nothing.
    void prepareForWriting();
    // Empties the pasteboard; returns the new change count.
    int clearContents();
    // Appends one item per object; true when every object was written.
    bool writeObjects(const std::vector<NSPasteboardObject>& objects);
    // Empties the pasteboard and declares the types of a new first item; returns the new
    // change count.
    int declareTypes(const std::vector<std::string>& types);
    // Adds types to the first item (made when there is none); returns the change count, or 0
    // when the pasteboard is no longer ours or the store failed.
    int addTypes(const std::vector<std::string>& types);
    // Sets the bytes of a type on the first item (which is made when there is none).
    bool setData(const Data& data, const std::string& type);
    bool setString(const std::string& text, const std::string& type = NSPasteboardType::string);

    // The bytes of the first item holding `type`. "public.tiff" is also given for an image
    // of another type (the first one on the pasteboard), converted, as the platform does.
    std::optional<Data> dataForType(const std::string& type) const;
    std::optional<std::string> stringForType(const std::string& type) const;
    // Every type of every item, first occurrence first.
    std::vector<std::string> types() const;
    std::optional<std::string> availableType(const std::vector<std::string>& types) const;
    std::vector<std::shared_ptr<NSPasteboardItem>> pasteboardItems() const;
    // The URLs of the items, in order: an item's "public.file-url", else (unless
    // `fileURLsOnly`) its "public.url"; items with neither, or with text that is no URL, are
    // skipped.
    std::vector<URL> readURLs(bool fileURLsOnly = false) const;

    // The last failure of the store, null when none.
    ErrorPtr lastError() const;

private:
    void fail(const Error& error) const;
    // Runs one call on the backend under the lock; a failing store is reported and gives
    // `fallback`.
    template <class Call, class Result>
    Result guarded(Call call, Result fallback) const;
    std::optional<int> owned() const;

    std::string name_;
    std::shared_ptr<PasteboardBackend> backend_;
    mutable std::mutex mutex_;
    // The change count of our last clear: writes require the store to be still there.
    std::optional<int> ownedCount_;
    mutable ErrorPtr lastError_;
    mutable bool reported_ = false;
};

}  // namespace sys
