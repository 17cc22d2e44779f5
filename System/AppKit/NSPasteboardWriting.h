#pragma once

#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "System/AppKit/PasteboardData.h"
#include "System/Foundation/Data.h"
#include "System/Foundation/URL.h"

namespace sys {

// An object that can put itself on a pasteboard: the types it offers, best first, and the
// bytes for each.
class NSPasteboardWriting {
public:
    virtual ~NSPasteboardWriting() = default;
    virtual std::vector<std::string> writableTypes() const = 0;
    // nullopt when the object cannot give that type after all (an encoder failed).
    virtual std::optional<Data> pasteboardPropertyList(const std::string& type) const = 0;
    // The same bytes as the pasteboard writes them: objects hand over what they hold without
    // a copy, a file to be copied by the kernel, or bytes made only as they are written. By
    // default the above, in memory. Null when the object cannot give the type.
    virtual std::shared_ptr<const PasteboardData> pasteboardData(const std::string& type) const {
        auto data = pasteboardPropertyList(type);
        if (!data) return nullptr;
        return PasteboardData::inMemory(std::move(*data));
    }
};

// One element of writeObjects(...): any writing object, plain text (offered as
// "public.utf8-plain-text"), or a URL: a file URL as "public.file-url" with its path as
// plain text, any other as "public.url" with its text as plain text.
class NSPasteboardObject {
public:
    template <class T>
        requires std::derived_from<T, NSPasteboardWriting>
    NSPasteboardObject(std::shared_ptr<T> object)  // NOLINT: implicit on purpose
        : object_(std::move(object)) {}
    NSPasteboardObject(std::string text);  // NOLINT
    NSPasteboardObject(const char* text) : NSPasteboardObject(std::string(text)) {}  // NOLINT
    NSPasteboardObject(const URL& url);  // NOLINT

    // Null for a null object pointer.
    const std::shared_ptr<const NSPasteboardWriting>& object() const { return object_; }

private:
    std::shared_ptr<const NSPasteboardWriting> object_;
};

}  // namespace sys
