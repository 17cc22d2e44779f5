/*
 * Reads a pasteboard for the command line: runPasteboardTool parses options and one command, opens
 * the named pasteboard and hands it to list or get. After each read, a store error reported
 * through the pasteboard's lastError ends the command with status 1. The listing gives each
 * entry's byte count and, for image types, pixel dimensions read from the header; get copies one
 * type's bytes raw.
 */
#include "System/AppKit/Tools/PasteboardTool.h"

#include <cstdio>
#include <iomanip>
#include <memory>

#include "System/AppKit/NSPasteboard.h"
#include "System/Graphics/ImageError.h"
#include "System/Graphics/ImageSource.h"

namespace sys::tools {

namespace {

constexpr const char* kUsage =
    "usage: corvale-pasteboard [--name <pasteboard>] list\n"
    "       corvale-pasteboard [--name <pasteboard>] get <type>\n"
    "\n"
    "  list         the change count, then each item's types, sizes and image dimensions\n"
    "  get <type>   write the bytes of <type> (first item holding it) to standard output\n"
    "  --name       a named pasteboard instead of the general one\n";

// Returns 2, so callers can return its result directly; an empty problem prints the usage text
// alone.
int usage(std::ostream& err, const std::string& problem) {
    if (!problem.empty()) err << "corvale-pasteboard: " << problem << "\n";
    err << kUsage;
    return 2;
}

// Returns 0 when the pasteboard reports no error, so a caller goes on only on zero.
int storeFailure(const NSPasteboard& pasteboard, std::ostream& err) {
    if (auto error = pasteboard.lastError()) {
        err << "corvale-pasteboard: " << error->localizedDescription() << "\n";
        return 1;
    }
    return 0;
}

// Types that are no image format return empty, and the caller prints nothing more.
std::string describeImage(const std::string& type, const PasteboardData& data) {
    if (!imageFormatForTypeIdentifier(type)) return {};
    try {
        // The header is enough for the dimensions: it is all that is read of the item's file,
        // and no pixel is decoded.
        FileDescriptor file = data.openFile();
        // An entry backed by a file is read from that file; otherwise it is read from its bytes in
        // memory.
        auto source = file ? ImageSource::open(std::move(file), type) : ImageSource::open(*data.data());
        return std::to_string(source->pixelWidth()) + " x " + std::to_string(source->pixelHeight()) +
               " pixels";
    } catch (const Error& error) {
        return "not a readable image (" + error.localizedDescription() + ")";
    }
}

int list(NSPasteboard& pasteboard, std::ostream& out, std::ostream& err) {
    // Count and items are two reads; another process may write between them, so read again
    // until both belong to the same generation.
    int count = 0;
    std::vector<std::shared_ptr<NSPasteboardItem>> items;
    // At most 10 tries: if the pasteboard keeps changing, the last read is printed as it is.
    for (int attempt = 0; attempt < 10; ++attempt) {
        count = pasteboard.changeCount();
        items = pasteboard.pasteboardItems();
        if (pasteboard.changeCount() == count) break;
    }
    if (int status = storeFailure(pasteboard, err)) return status;

    out << "Pasteboard \"" << pasteboard.name() << "\": change count " << count << ", "
        << items.size() << (items.size() == 1 ? " item" : " items") << "\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
        out << "Item " << i + 1 << "\n";
        for (const auto& entry : items[i]->entries()) {
            // Types fill 28 columns, left-aligned, and alignment is reset so byte counts
            // right-align in 10.
            out << "  " << std::left << std::setw(28) << entry.type << std::right;
            if (!entry.data) {
                out << " (declared, no data)\n";
                continue;
            }
            if (auto count = entry.data->count()) out << " " << std::setw(10) << *count << " bytes";
            std::string image = describeImage(entry.type, *entry.data);
            if (!image.empty()) out << "  " << image;
            out << "\n";
        }
    }
    return 0;
}

int get(NSPasteboard& pasteboard, const std::string& type, std::ostream& out, std::ostream& err) {
    auto data = pasteboard.dataForType(type);
    if (int status = storeFailure(pasteboard, err)) return status;
    if (!data) {
        err << "corvale-pasteboard: the pasteboard \"" << pasteboard.name() << "\" holds no data of type \""
            << type << "\"\n";
        return 1;
    }
    // The bytes go out unchanged, with no newline added.
    out.write(reinterpret_cast<const char*>(data->bytes()), static_cast<std::streamsize>(data->count()));
    out.flush();
    // Tested after the flush, so a failed write still ends with status 1.
    if (!out) {
        err << "corvale-pasteboard: the data could not be written to standard output\n";
        return 1;
    }
    return 0;
}

}  // namespace

int runPasteboardTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    std::string name = NSPasteboard::generalName;
    std::vector<std::string> words;
    // A dash word counts as an unknown option only before the command; after it, the word is kept,
    // so "get -x" asks for type "-x". A lone "-" is always a word.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-h" || argument == "--help") {
            out << kUsage;
            return 0;
        }
        // A later --name or --name=... overrides an earlier one.
        if (argument == "--name") {
            if (i + 1 >= arguments.size()) return usage(err, "--name needs a pasteboard name");
            name = arguments[++i];
        } else if (argument.rfind("--name=", 0) == 0) {
            name = argument.substr(7);
        } else if (argument.size() > 1 && argument[0] == '-' && words.empty()) {
            return usage(err, "unknown option " + argument);
        } else {
            words.push_back(argument);
        }
    }
    // An empty name, as from "--name=", is refused before any pasteboard is opened.
    if (name.empty()) return usage(err, "the pasteboard name is empty");
    if (words.empty()) return usage(err, "no command given");

    auto pasteboard = NSPasteboard::withName(name);
    if (words[0] == "list") {
        if (words.size() != 1) return usage(err, "list takes no arguments");
        return list(*pasteboard, out, err);
    }
    if (words[0] == "get") {
        if (words.size() != 2 || words[1].empty()) return usage(err, "get needs exactly one type");
        return get(*pasteboard, words[1], out, err);
    }
    return usage(err, "unknown command " + words[0]);
}

}  // namespace sys::tools
