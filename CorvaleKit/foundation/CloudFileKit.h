#pragma once

#include <functional>
#include <string>
#include <vector>

#include "System/Foundation/URL.h"

namespace corvale {

// Placeholders of the cloud drive under whole folders, and their download one by one.
class CloudFileKit {
public:
    CloudFileKit() = delete;

    // The placeholders below each folder (hidden files and sub-folders included), folder
    // after folder, in enumeration order. When one folder's access cannot be started,
    // prints "can't access", releases the others and answers the empty list.
    static std::vector<sys::URL> getFoldersICloudFiles(const std::vector<sys::URL>& folders);

    // Downloads every placeholder of the folders, strictly one after the other, on this
    // thread (which waits while the main loop polls each download). For each: onFileStart
    // with the real file's name, then onFileComplete with the download's success and the
    // share of all placeholders done so far, within 0...1. A folder whose access cannot be
    // started prints "can't access" and ends the whole operation there.
    static void downloadICloudFileFolder(const std::vector<sys::URL>& folders,
                                         const std::function<void(const std::string&)>& onFileStart,
                                         const std::function<void(bool, float)>& onFileComplete);
};

}  // namespace corvale
