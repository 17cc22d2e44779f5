/*
 * Implements FileKit's panels, probes and removals on top of the platform's open panel and file
 * manager. One helper sets up each panel, and firstChosen reads the choice back. A chosen folder
 * goes to the bookmark manager, and the test choice is also stored in the kit's defaults. Write
 * probes go through writeProbe, which refuses to replace an existing file unless it holds exactly
 * probeText. Each failure is caught where it happens, printed as its localized description on
 * standard output, and turned into nullopt, false or an early stop.
 */
#include "CorvaleKit/foundation/FileKit.h"

#include <iostream>

#include "CorvaleKit/foundation/BookmarkManager.h"
#include "CorvaleKit/foundation/KitDefaults.h"
#include "CorvaleKit/foundation/URLExt.h"
#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSOpenPanel.h"
#include "System/Foundation/Data.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/FileManager.h"

namespace corvale {

namespace {

using Response = sys::NSApplication::ModalResponse;

void printLine(const std::string& line) { std::cout << line << std::endl; }

void printError(const sys::Error& error) { printLine(error.localizedDescription()); }

// An open panel that resolves links and keeps its accessory view folded.
std::shared_ptr<sys::NSOpenPanel> openPanel(bool files, bool folders, bool multipleSelection) {
    auto panel = std::make_shared<sys::NSOpenPanel>();
    panel->canChooseFiles = files;
    panel->canChooseDirectories = folders;
    panel->allowsMultipleSelection = multipleSelection;
    // Picked aliases come back as the items they point to.
    panel->resolvesAliases = true;
    panel->isAccessoryViewDisclosed = false;
    return panel;
}

// The panel's first chosen URL, after OK.
std::optional<sys::URL> firstChosen(const sys::NSOpenPanel& panel) {
    // An empty list, as after a cancelled panel, gives nullopt.
    if (panel.urls().empty()) return std::nullopt;
    return panel.urls().front();
}

// The path a folder test looks at: the URL's text without "file://", read as a path (so a
// folder whose name holds a space is found under that name, not under its escape).
std::string folderPath(const sys::URL& url) {
    std::string text = url.absoluteString();
    for (auto at = text.find("file://"); at != std::string::npos; at = text.find("file://")) text.erase(at, 7);
    return sys::percentDecode(text).value_or(text);
}

// Removes the folder's visible items one level down that `take` accepts, stopping at the
// first failure.
template <class Take>
void removeFolderItems(const std::optional<sys::URL>& url, Take take) {
    if (!url) return;
    const auto& files = sys::FileManager::defaultManager();
    // One try surrounds the whole loop, so the first failing listing or removal ends the run;
    // earlier removals are kept.
    try {
        for (const auto& item : files.contentsOfDirectory(*url, sys::DirectoryEnumerationOptions{true})) {
            if (take(item)) files.removeItem(item);
        }
    } catch (const sys::Error& error) {
        printError(error);
    }
}

// Whether the file is a probe's own: a plain file holding exactly the probe text.
bool holdsProbe(const std::string& path) {
    const auto& files = sys::FileManager::defaultManager();
    try {
        const auto attributes = files.attributesOfItem(path);
        // Type and size are checked first, so a file of another length is never read in full. An
        // item whose attributes cannot be read counts as no probe.
        if (attributes.type != sys::FileType::regular || attributes.size != FileKit::probeText.size()) return false;
    } catch (const sys::Error&) {
        return false;
    }
    const auto contents = files.contents(path);
    return contents && contents->stringView() == FileKit::probeText;
}

void writeProbe(const sys::URL& file) {
    try {
        // A probe must not cost the user a file: only an earlier probe's file is written over.
        if (sys::FileManager::defaultManager().fileExists(file.path()) && !holdsProbe(file.path())) {
            // Thrown here so that a refused overwrite is printed through the same handler as a
            // failed write.
            throw sys::Error(sys::NSCocoaErrorDomain, sys::NSFileWriteFileExistsError,
                             {{sys::NSLocalizedDescriptionKey,
                               "The file “" + file.lastPathComponent() +
                                   "” couldn’t be saved because a file with the same name already exists."},
                              {sys::NSFilePathErrorKey, file.path()}});
        }
        sys::Data::fromString(FileKit::probeText).write(file, sys::Data::WritingOptions::none);
    } catch (const sys::Error& error) {
        printError(error);
    }
}

}  // namespace

std::optional<sys::URL> FileKit::selectFile(const std::vector<sys::UTType>& fileTypes) {
    auto panel = openPanel(true, false, true);
    panel->allowedContentTypes = fileTypes;
    if (panel->runModal() != Response::OK) return std::nullopt;
    return firstChosen(*panel);
}

std::optional<sys::URL> FileKit::selectFolder() {
    auto panel = openPanel(false, true, false);
    if (panel->runModal() != Response::OK) return std::nullopt;
    auto folder = firstChosen(*panel);
    if (folder) BookmarkManager::shared().bookmarkUrl(*folder);
    return folder;
}

void FileKit::testChooseTestDir() {
    auto panel = openPanel(true, true, false);
    // Only the selection counts, not the button (a cancelled panel selects nothing).
    panel->runModal();
    auto chosen = firstChosen(*panel);
    if (!chosen) return;
    BookmarkManager::shared().bookmarkUrl(*chosen);
    KitDefaults::debug_test_dir().set(*chosen);
}

std::optional<sys::URL> FileKit::getDownloadsFolder() {
    try {
        return sys::FileManager::defaultManager().url(sys::SearchPathDirectory::downloadsDirectory,
                                                      sys::SearchPathDomainMask::userDomainMask, false);
    } catch (const sys::Error& error) {
        printError(error);
        return std::nullopt;
    }
}

bool FileKit::testWriteFileToURL(const sys::URL& file) { return testCreate(file); }

void FileKit::testWriteFileToFolder(const sys::URL& folder) { writeProbe(folder.appendingPathComponent("test.txt")); }

void FileKit::testWriteFileToDownloadFolder() {
    auto downloads = getDownloadsFolder();
    if (!downloads) return;
    // The name is always "test.txt", so a second run finds the first run's probe and writes it
    // again rather than refusing.
    const auto file = downloads->appendingPathComponent("test.txt");
    printLine(file.absoluteString());
    writeProbe(file);
}

bool FileKit::isFileAccessable(const sys::URL& url) {
    try {
        // The whole file is read into memory just to learn that it can be read; only its byte
        // count is printed.
        const auto data = sys::Data::contentsOf(url);
        printLine(std::to_string(data.count()) + " bytes");
        return true;
    } catch (const sys::Error& error) {
        printError(error);
        return false;
    }
}

bool FileKit::isFileAccessable(std::string_view path) {
    const std::string text(path);
    if (text.rfind("file://", 0) != 0 && text.rfind('/', 0) == 0) {
        printLine("file path not start with file:// will be false");
        // Made a file URL with its characters escaped, so a path holding a blank is read too.
        return isFileAccessable(sys::URL::fileURLWithPath(text));
    }
    // Anything else, whether a file URL or text with neither prefix, is parsed as URL text. Text
    // that does not parse gives false, with nothing printed.
    auto url = sys::URL::string(text);
    if (!url) return false;
    return isFileAccessable(*url);
}

std::optional<std::string> FileKit::getContentText(const sys::URL& fileURL) { return ::corvale::getContentText(fileURL); }

bool FileKit::folderExist(const std::optional<sys::URL>& url) {
    if (!url) return false;
    bool isDirectory = false;
    // True only when something exists at the decoded path and it is a folder; a plain file gives
    // false.
    return sys::FileManager::defaultManager().fileExists(folderPath(*url), &isDirectory) && isDirectory;
}

void FileKit::removeFile(const std::optional<sys::URL>& url) {
    if (!url) return;
    try {
        sys::FileManager::defaultManager().removeItem(*url);
    } catch (const sys::Error& error) {
        printError(error);
    }
}

void FileKit::removeFiles(const std::optional<std::vector<sys::URL>>& urls) {
    if (!urls) return;
    try {
        // One try surrounds the loop, so the URLs after the first failing one are not attempted.
        for (const auto& url : *urls) sys::FileManager::defaultManager().removeItem(url);
    } catch (const sys::Error& error) {
        printError(error);
    }
}

void FileKit::removeFolderFiles(const std::optional<sys::URL>& url) {
    removeFolderItems(url, [](const sys::URL&) { return true; });
}

void FileKit::removeFolderFiles(const std::optional<sys::URL>& url, const std::string& withExt) {
    removeFolderItems(url, [&](const sys::URL& item) { return item.pathExtension() == withExt; });
}

bool FileKit::removeDirectory(const std::optional<sys::URL>& url) {
    if (!url) return false;
    bool isDirectory = false;
    // The existence test reads the decoded path, while the removal below uses the URL itself.
    if (!sys::FileManager::defaultManager().fileExists(folderPath(*url), &isDirectory)) return false;
    if (!isDirectory) {
        printLine("not a directory " + url->absoluteString());
        return false;
    }
    try {
        sys::FileManager::defaultManager().removeItem(*url);
        return true;
    } catch (const sys::Error& error) {
        printError(error);
        return false;
    }
}

}  // namespace corvale
