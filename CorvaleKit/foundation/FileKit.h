#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "System/Foundation/URL.h"
#include "System/Foundation/UTType.h"

namespace corvale {

// File operations that involve the user or the sandbox's limits: open panels that pick a
// file or a folder (a picked folder is bookmarked at once, so later launches may reopen it),
// probes of what the process may read or write, the Downloads folder, and removal. Failures
// are printed as one line on standard output and answered with a neutral value; a removal
// run stops at its first failure. The panels run on the main thread, the rest anywhere.
class FileKit {
public:
    FileKit() = delete;

    // The text the write probes leave in "test.txt".
    static constexpr std::string_view probeText = "The string I want to save";

    // --- Panels (application-modal).
    // The first of the files picked (several may be), of the given types; nullopt on cancel.
    static std::optional<sys::URL> selectFile(const std::vector<sys::UTType>& fileTypes);
    // One folder, bookmarked before it is returned; nullopt on cancel.
    static std::optional<sys::URL> selectFolder();
    // A file or folder; when one is picked it is bookmarked and kept in "debug_test_dir".
    static void testChooseTestDir();

    // The user's Downloads folder; nullopt (the error printed) when there is none.
    static std::optional<sys::URL> getDownloadsFolder();

    // --- Write probes. An existing file is never emptied or replaced by a probe: a user's
    // file of the same name stays as it is (for "test.txt", an earlier probe's own file is
    // written again).
    // Whether a file may be created at the URL (an empty one is left where none was).
    static bool testWriteFileToURL(const sys::URL& file);
    // Writes probeText to "test.txt" in the folder.
    static void testWriteFileToFolder(const sys::URL& folder);
    // The same in the Downloads folder, printing the probe file's URL first.
    static void testWriteFileToDownloadFolder();

    // --- Read probes: read the whole file, print its size ("25 bytes") and answer true,
    // else print the error and answer false.
    static bool isFileAccessable(const sys::URL& url);
    // A file URL's text, or an absolute path (which is warned about, then read as a file URL).
    static bool isFileAccessable(std::string_view path);
    // The file's text, its encoding detected; nullopt on any error.
    static std::optional<std::string> getContentText(const sys::URL& fileURL);

    // --- Folders and removal. nullopt does nothing (and answers false).
    static bool folderExist(const std::optional<sys::URL>& url);
    static void removeFile(const std::optional<sys::URL>& url);
    // In list order; the first failure stops the run.
    static void removeFiles(const std::optional<std::vector<sys::URL>>& urls);
    // The folder's visible items, one level deep; hidden files stay.
    static void removeFolderFiles(const std::optional<sys::URL>& url);
    // The same, only items whose extension is exactly `withExt` (case counts).
    static void removeFolderFiles(const std::optional<sys::URL>& url, const std::string& withExt);
    // Removes an existing folder with what it holds. False when there is nothing there
    // (silently), when it is no folder ("not a directory " and the URL printed) or when the
    // removal failed.
    static bool removeDirectory(const std::optional<sys::URL>& url);
};

}  // namespace corvale
