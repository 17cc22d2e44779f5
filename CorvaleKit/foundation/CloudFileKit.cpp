/*
 * Finds cloud-drive placeholder files under folders and downloads them one after another.
 * Security-scoped access to each folder is started before its tree is walked and stopped
 * afterwards. getFoldersICloudFiles keeps all the folders open until it ends, while
 * downloadICloudFileFolder opens one folder at a time. The download counts placeholders first and
 * then walks each folder again, so the count and the walked set can differ, and shareDone absorbs
 * that.
 */
#include "CorvaleKit/foundation/CloudFileKit.h"

#include <algorithm>
#include <iostream>

#include "CorvaleKit/foundation/URLCloudExt.h"
#include "System/Foundation/FileManager.h"
#include "System/Foundation/URLBookmark.h"

namespace corvale {

namespace {

void printCantAccess() { std::cout << "can't access" << std::endl; }

// Every placeholder below the folder; nothing when it cannot be enumerated.
std::vector<sys::URL> placeholdersIn(const sys::URL& folder) {
    std::vector<sys::URL> found;
    try {
        // The handler returns true for every item, so the walk never stops early, and only
        // placeholders are kept.
        sys::FileManager::defaultManager().enumerate(folder, {}, [&found](const sys::URL& url) {
            if (isICloudFile(url)) found.push_back(url);
            return true;
        });
    } catch (const sys::Error&) {
    }
    return found;
}

// Placeholders that appear after the count, or a count cut short by a folder that could not
// be entered, would give a share beyond the whole or a division by zero.
float shareDone(std::size_t done, std::size_t total) {
    if (total == 0) return 1.0f;
    // With 3 done of 2 counted the share is 1.5, clamped to 1; with 1 done of 4 it is 0.25.
    return std::clamp(static_cast<float>(done) / static_cast<float>(total), 0.0f, 1.0f);
}

}  // namespace

std::vector<sys::URL> CloudFileKit::getFoldersICloudFiles(const std::vector<sys::URL>& folders) {
    std::vector<sys::URL> entered;
    std::vector<sys::URL> found;
    for (const auto& folder : folders) {
        if (!sys::startAccessingSecurityScopedResource(folder)) {
            printCantAccess();
            // Folders already entered are released before the early return, so no access stays
            // open.
            for (const auto& url : entered) sys::stopAccessingSecurityScopedResource(url);
            return {};
        }
        entered.push_back(folder);
        auto placeholders = placeholdersIn(folder);
        found.insert(found.end(), placeholders.begin(), placeholders.end());
    }
    for (const auto& url : entered) sys::stopAccessingSecurityScopedResource(url);
    return found;
}

void CloudFileKit::downloadICloudFileFolder(const std::vector<sys::URL>& folders,
                                            const std::function<void(const std::string&)>& onFileStart,
                                            const std::function<void(bool, float)>& onFileComplete) {
    const std::size_t total = getFoldersICloudFiles(folders).size();
    std::size_t done = 0;
    for (const auto& folder : folders) {
        // Earlier folders were already stopped at the end of their own pass, so this return leaves
        // none of them open.
        if (!sys::startAccessingSecurityScopedResource(folder)) {
            printCantAccess();
            return;
        }
        for (const auto& placeholder : placeholdersIn(folder)) {
            // The start callback gets the real file's name, not the placeholder's.
            const sys::URL real = toRealFileURL(placeholder);
            onFileStart(real.lastPathComponent());
            const bool downloaded = startDownloadICloudFile(real);
            // Progress counts each placeholder whether or not its download succeeded.
            ++done;
            onFileComplete(downloaded, shareDone(done, total));
        }
        sys::stopAccessingSecurityScopedResource(folder);
    }
}

}  // namespace corvale
