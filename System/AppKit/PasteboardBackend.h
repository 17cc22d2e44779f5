#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "System/AppKit/NSPasteboardItem.h"
#include "System/Foundation/FileDescriptor.h"

namespace sys {

// What a pasteboard holds at one moment.
struct PasteboardContents {
    int changeCount = 0;
    std::vector<NSPasteboardItem> items;
};

// The seam between NSPasteboard and where its contents live. Each call is one atomic change
// or one consistent read; a failing store throws sys::Error.
class PasteboardBackend {
public:
    virtual ~PasteboardBackend() = default;

    virtual int changeCount() const = 0;
    // Every item; the bytes stay where the backend keeps them until they are asked for.
    virtual PasteboardContents contents() const = 0;
    // The types of each item, first item first, read without any item's bytes.
    virtual std::vector<std::vector<std::string>> itemTypes() const = 0;
    // The bytes of the first item holding `type` with data.
    virtual std::optional<Data> dataForType(const std::string& type) const = 0;

    // Starts a new generation holding `items`; returns its change count.
    virtual int replace(std::vector<NSPasteboardItem> items) = 0;
    // The changes below apply only while the pasteboard is still at `changeCount` (no one has
    // cleared it since); they return false otherwise.
    virtual bool appendItems(int changeCount, std::vector<NSPasteboardItem> items) = 0;
    // On item `index` (index == the item count adds a new item): adds each type not there.
    virtual bool addTypes(int changeCount, std::size_t index, const std::vector<std::string>& types) = 0;
    // On item `index` (or a new one, as above): sets the bytes of `type`, adding the type.
    virtual bool setData(int changeCount, std::size_t index, const std::string& type,
                         std::shared_ptr<const PasteboardData> data) = 0;

    // A writer that knows it will write soon says so, so a backend with slow preparations
    // (a desktop clipboard's owner to start) makes them meanwhile. Nothing is written. The
    // folder the written files will stand in, when the backend keeps them in one (files can be
    // copied there ahead of the write); an invalid descriptor otherwise.
    virtual FileDescriptor prepareForWriting() { return FileDescriptor(); }
};

}  // namespace sys
