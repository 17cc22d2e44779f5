#pragma once

#include <cstdint>
#include <string>

#include "System/Foundation/FileManager.h"
#include "System/Foundation/URL.h"

namespace corvale {

// The sum of the size attributes (logical bytes) of every item below the folder, hidden
// files, package contents and the folders themselves included; links count as links. 0 for
// a folder that cannot be read; when an item below cannot be read the error is printed and
// the sum so far is the answer.
std::int64_t directorySize(const sys::FileManager& fileManager, const sys::URL& url);
// directorySize written for people in the file count style ("1.5 MB").
std::string directorySizeString(const sys::FileManager& fileManager, const sys::URL& url);

}  // namespace corvale
