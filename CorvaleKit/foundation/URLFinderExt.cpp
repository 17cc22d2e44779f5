#include "CorvaleKit/foundation/URLFinderExt.h"

#include "CorvaleKit/foundation/BookmarkManager.h"
#include "CorvaleKit/foundation/URLExt.h"
#include "System/AppKit/NSWorkspace.h"
#include "System/Foundation/StringUnicode.h"
#include "System/Foundation/URLBookmark.h"

namespace corvale {

namespace {

// Shows the folder itself in the file manager.
void showFolder(const sys::URL& folder) {
    // The decoded path: the workspace takes a path, and a folder named "My Photos" must not
    // be looked for as "My%20Photos".
    sys::NSWorkspace::shared().selectFile(std::nullopt, folder.path());
}

}  // namespace

void showInFinder(const sys::URL& url) {
    // A bare path has no scheme; its file URL is the item at that path.
    const auto item = url.scheme().empty() ? sys::URL::fileURLWithPath(url.path()) : url;
    sys::NSWorkspace::shared().activateFileViewerSelectingURLs({item});
}

std::string goFilePath(const sys::URL& url) {
    if (url.scheme() == "file") return sys::replacingOccurrences(url.absoluteString(), "file://", "");
    return url.absoluteString();
}

void openFolderInFinder(const sys::URL& url) {
    if (isInsideAppContainer(url)) {
        showFolder(url);
        return;
    }
    const auto restored = BookmarkManager::shared().restoreURL(url).first;
    if (!restored || !sys::startAccessingSecurityScopedResource(*restored)) return;
    showFolder(*restored);
    sys::stopAccessingSecurityScopedResource(*restored);
}

void openFolderInFinderAndSelectFiles(const sys::URL& url, const std::vector<sys::URL>& files) {
    sys::NSWorkspace::shared().open(url, sys::NSWorkspace::OpenConfiguration(),
                                    [files](sys::ErrorPtr) { sys::NSWorkspace::shared().activateFileViewerSelectingURLs(files); });
}

void openUseSystemApp(const sys::URL& url) { sys::NSWorkspace::shared().open(url); }

bool bookmark(const sys::URL& url) { return BookmarkManager::shared().bookmarkUrl(url); }

}  // namespace corvale
