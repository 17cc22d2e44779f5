/*
 * Maps pasteboard names to process-wide shared objects, each wrapping a backend store. Every
 * backend call runs through guarded, which holds the object's mutex and turns a thrown Error into
 * a fallback value plus a recorded error. Writes are tied to a change count: clearing or declaring
 * types keeps the backend's new count in ownedCount_, and later writes pass that count through
 * owned. Reads use the store's type manifest and the first matching item, and TIFF is made from
 * another image type when none is stored.
 */
#include "System/AppKit/NSPasteboard.h"

#include <cstdio>
#include <map>

#include "System/AppKit/detail/NSImageCopyAhead.h"
#include "System/AppKit/NSImage.h"
#include "System/AppKit/PlatformIntegration.h"
#include "System/Graphics/ImageFormat.h"

namespace sys {

namespace {

// A function-local static is built on first use, so it does not depend on the order in which
// statics are initialised.
std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

// Pasteboards live as long as the process, so general() can hand out a reference.
std::map<std::string, std::shared_ptr<NSPasteboard>>& registry() {
    // Entries are never erased, so pointers handed out stay valid.
    static std::map<std::string, std::shared_ptr<NSPasteboard>> pasteboards;
    return pasteboards;
}

// Each character's length comes from its lead byte, and the payload is then checked for range.
bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A continuation byte (10xxxxxx) or 11111xxx in lead position gives length 0 and fails.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        // 0x7F >> length keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four.
        std::uint32_t code = length == 1 ? c : c & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not text.
        static const std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        // "\xC0\x80" decodes to 0, below the two-byte minimum of 0x80, so this overlong zero is
        // rejected.
        if (code < minimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

}  // namespace

// Safe to dereference for the process's life because the registry keeps the shared pointer.
NSPasteboard& NSPasteboard::general() { return *withName(generalName); }

std::shared_ptr<NSPasteboard> NSPasteboard::withName(const std::string& name) {
    // An empty name means the general pasteboard.
    const std::string key = name.empty() ? std::string(generalName) : name;
    std::lock_guard lock(registryMutex());
    auto& pasteboard = registry()[key];
    // The backend is created once per name, under the registry lock.
    if (!pasteboard) pasteboard = std::make_shared<NSPasteboard>(key, PlatformIntegration::current()->createPasteboardBackend(key));
    return pasteboard;
}

NSPasteboard::NSPasteboard(std::string name, std::shared_ptr<PasteboardBackend> backend)
    : name_(std::move(name)), backend_(std::move(backend)) {}

// Called only from guarded, under mutex_. Every failure replaces lastError_, but only the first is
// printed.
void NSPasteboard::fail(const Error& error) const {
    lastError_ = makeError(error);
    if (!reported_) {
        reported_ = true;
        std::fprintf(stderr, "Pasteboard \"%s\": %s\n", name_.c_str(), error.localizedDescription().c_str());
    }
}

ErrorPtr NSPasteboard::lastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

// Runs inside guarded lambdas. Before our own clear, writes use the store's current count, so they
// go into whatever contents exist.
std::optional<int> NSPasteboard::owned() const {
    if (ownedCount_) return ownedCount_;
    // Never cleared by us: write into whatever generation is there now.
    return backend_->changeCount();
}

template <class Call, class Result>
Result NSPasteboard::guarded(Call call, Result fallback) const {
    std::lock_guard lock(mutex_);
    try {
        return call();
    } catch (const Error& error) {
        fail(error);
        return fallback;
    }
}

int NSPasteboard::changeCount() const {
    // 0 when the store fails.
    return guarded([&] { return backend_->changeCount(); }, 0);
}

void NSPasteboard::prepareForWriting() {
    guarded(
        [&] {
            // The first image made from a file is copied there while it is checked.
            if (FileDescriptor folder = backend_->prepareForWriting())
                detail::NSImageCopyAhead::shared().prepared(std::move(folder));
            return 0;
        },
        0);
}

int NSPasteboard::clearContents() {
    return guarded(
        [&] {
            // If replace throws, ownedCount_ keeps its earlier value.
            ownedCount_ = backend_->replace({});
            return *ownedCount_;
        },
        0);
}

int NSPasteboard::declareTypes(const std::vector<std::string>& types) {
    NSPasteboardItem item;
    std::vector<NSPasteboardItem::Entry> entries;
    // Empty types are dropped and duplicates keep their first place: {"a", "", "a", "b"} declares
    // a, b.
    for (const auto& type : types) {
        if (type.empty()) continue;
        bool seen = false;
        for (const auto& entry : entries) seen = seen || entry.type == type;
        if (!seen) entries.push_back({type, nullptr});
    }
    std::vector<NSPasteboardItem> items;
    // With no usable types, no item is made and the call acts like clearContents.
    if (!entries.empty()) items.emplace_back(std::move(entries));
    return guarded(
        [&] {
            // The declared entries carry no bytes; later setData or addTypes calls on item 0 fill
            // them in.
            ownedCount_ = backend_->replace(std::move(items));
            return *ownedCount_;
        },
        0);
}

bool NSPasteboard::writeObjects(const std::vector<NSPasteboardObject>& objects) {
    // The objects say how they give their bytes; the bytes are shared, not copied, on their
    // way to the store, which takes a file's by a copy in the kernel and has an image that
    // must be converted encode straight into its file.
    std::vector<NSPasteboardItem> items;
    bool complete = true;
    for (const auto& object : objects) {
        // A missing object marks the write incomplete but does not stop the others.
        if (!object.object()) {
            complete = false;
            continue;
        }
        NSPasteboardItem item;
        for (const auto& type : object.object()->writableTypes())
            if (!item.setData(object.object()->pasteboardData(type), type)) complete = false;
        if (item.entries().empty()) complete = false;
        else items.push_back(std::move(item));
    }
    // Nothing reaches the store when no item survives: true for an empty list, false when every
    // object failed.
    if (items.empty()) return complete;
    // Even a complete set returns false if the backend refuses the append, for example after
    // another clear.
    return guarded([&] { return backend_->appendItems(*owned(), std::move(items)) && complete; }, false);
}

int NSPasteboard::addTypes(const std::vector<std::string>& types) {
    return guarded(
        [&] {
            const int count = *owned();
            // Item 0 is the first item; the count is returned only when the backend accepts.
            return backend_->addTypes(count, 0, types) ? count : 0;
        },
        0);
}

bool NSPasteboard::setData(const Data& data, const std::string& type) {
    // The bytes are wrapped before the lock is taken, keeping the locked section short.
    auto bytes = PasteboardData::inMemory(data);
    return guarded([&] { return backend_->setData(*owned(), 0, type, std::move(bytes)); }, false);
}

bool NSPasteboard::setString(const std::string& text, const std::string& type) {
    return setData(Data::fromString(text), type);
}

std::optional<Data> NSPasteboard::dataForType(const std::string& type) const {
    auto data = guarded([&] { return backend_->dataForType(type); }, std::optional<Data>());
    // Only a missing "public.tiff" gets the conversion fallback; any other missing type returns
    // empty.
    if (data || type != NSPasteboardType::tiff) return data;
    // TIFF is promised for every image: the first one present is converted.
    for (const auto& present : types()) {
        if (!imageFormatForTypeIdentifier(present)) continue;
        auto bytes = guarded([&] { return backend_->dataForType(present); }, std::optional<Data>());
        // An image that fails to decode is skipped and the next image type is tried.
        auto image = bytes ? NSImage::fromData(*bytes) : nullptr;
        if (image) return image->representation(ImageFormat::tiff);
    }
    return std::nullopt;
}

std::optional<std::string> NSPasteboard::stringForType(const std::string& type) const {
    auto data = dataForType(type);
    // Bytes that are not well-formed UTF-8 give no string rather than garbled text.
    if (!data || !isValidUtf8(data->stringView())) return std::nullopt;
    return data->string();
}

std::vector<std::string> NSPasteboard::types() const {
    // The manifest alone: no item's bytes are read to list them.
    const auto items = guarded([&] { return backend_->itemTypes(); }, std::vector<std::vector<std::string>>());
    std::vector<std::string> result;
    for (const auto& item : items)
        for (const auto& type : item) {
            bool seen = false;
            // The list keeps the order of first appearance: items [a, b] and [b, c] give a, b, c.
            for (const auto& known : result) seen = seen || known == type;
            if (!seen) result.push_back(type);
        }
    return result;
}

std::optional<std::string> NSPasteboard::availableType(const std::vector<std::string>& wanted) const {
    const auto present = types();
    // The caller's order wins: wanting {x, b} when b and x are both present gives x.
    for (const auto& type : wanted)
        for (const auto& have : present)
            if (have == type) return type;
    return std::nullopt;
}

std::vector<std::shared_ptr<NSPasteboardItem>> NSPasteboard::pasteboardItems() const {
    // A failing store gives empty contents, so the result is an empty list.
    auto contents = guarded([&] { return backend_->contents(); }, PasteboardContents());
    std::vector<std::shared_ptr<NSPasteboardItem>> items;
    for (auto& item : contents.items) items.push_back(std::make_shared<NSPasteboardItem>(std::move(item)));
    return items;
}

std::vector<URL> NSPasteboard::readURLs(bool fileURLsOnly) const {
    std::vector<URL> urls;
    for (const auto& item : pasteboardItems()) {
        auto text = item->stringForType(NSPasteboardType::fileURL);
        std::optional<URL> url = text ? URL::string(*text) : std::nullopt;
        // A "public.file-url" that is not a file URL is dropped, letting the item fall back to
        // "public.url" unless fileURLsOnly is set.
        if (url && !url->isFileURL()) url.reset();
        if (!url && !fileURLsOnly)
            if (auto link = item->stringForType(NSPasteboardType::URL)) url = URL::string(*link);
        if (url) urls.push_back(std::move(*url));
    }
    return urls;
}

}  // namespace sys
