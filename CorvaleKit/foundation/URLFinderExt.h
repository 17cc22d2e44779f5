#pragma once

#include <string>
#include <vector>

#include "System/Foundation/URL.h"

namespace corvale {

// Handing a file or folder to the desktop: the file manager, a folder window, the default
// application. Each runs on the caller's thread; nothing is reported back.

// Shows the item selected in a file-manager window. A URL without a scheme is taken as a
// path.
void showInFinder(const sys::URL& url);
// The URL as the workspace's path text: a file URL's absolute text without "file://"
// (percent escapes kept), any other URL's absolute text.
std::string goFilePath(const sys::URL& url);
// Opens a file-manager window of the folder: at once inside our container, else through
// its stored bookmark (a folder never bookmarked opens nothing).
void openFolderInFinder(const sys::URL& url);
// Opens the URL with its default application, then, whatever came of that, shows the files
// selected (from a background queue).
void openFolderInFinderAndSelectFiles(const sys::URL& url, const std::vector<sys::URL>& files);
// Opens the URL with its default application.
void openUseSystemApp(const sys::URL& url);
// Stores a bookmark of the URL in the kit's bookmark store; false when none can be made.
bool bookmark(const sys::URL& url);

}  // namespace corvale
