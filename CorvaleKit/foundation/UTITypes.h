#pragma once

#include <vector>

#include "System/Foundation/UTType.h"

namespace corvale {

// Ready lists of content types for file pickers and drop targets, built on every call.
// Folders only.
std::vector<sys::UTType> folderUTITypes();
// Practically every kind of file: 131 types from item to log (130 when the system does not
// declare "com.apple.quicktime-image"). Types that conform to one another all stay.
std::vector<sys::UTType> allUTITypes();

}  // namespace corvale
