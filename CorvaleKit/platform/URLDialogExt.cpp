/*
 * Gets access to a URL again, first through the app container and then through the bookmark store,
 * and alerts when neither works.
 */
#include "CorvaleKit/platform/URLDialogExt.h"

#include "CorvaleKit/foundation/BookmarkManager.h"
#include "CorvaleKit/foundation/KText.h"
#include "CorvaleKit/foundation/URLExt.h"
#include "CorvaleKit/platform/MacOSKit.h"
#include "System/Dispatch/DispatchQueue.h"

namespace corvale {

std::optional<sys::URL> bookmarkRestore(const sys::URL& url) {
    if (isInsideAppContainer(url)) return url;
    if (auto restored = BookmarkManager::shared().restoreURL(url.absoluteString())) return restored;
    // The text is copied into the block and the alert is only queued, so the caller gets nullopt
    // without waiting for the main thread.
    sys::DispatchQueue::main().async([text = url.absoluteString()] {
        MacOSKit::alert("", KText::sysCantAccessFile() + " " + text);
    });
    return std::nullopt;
}

}  // namespace corvale
