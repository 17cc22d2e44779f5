#pragma once

#include <functional>
#include <string>

#include "System/Foundation/Error.h"
#include "System/Foundation/URL.h"

namespace corvale {

// Files of the user's cloud drive that are present only as placeholders until downloaded.
// A placeholder is a hidden file named with a point, the file's name and ".icloud".

// The last path component contains ".icloud".
bool isICloudFile(const sys::URL& url);
// The last path component with percent escapes removed; "" when an escape is malformed.
std::string displayName(const sys::URL& url);
// The real file of a placeholder: every ".icloud" removed from the last component, then its
// first character dropped, in the same folder. Applied to any URL, placeholder or not.
sys::URL toRealFileURL(const sys::URL& url);

// Failure carries the error; success none.
using CloudDownloadCompletion = std::function<void(sys::ErrorPtr error)>;
// Asks for the file and watches a metadata query of it until it is current or reports a
// download error. The completion runs at most once: on the main queue, or at once on this
// thread with the file manager's error when the download cannot be started. An item that
// never becomes current keeps its query for the life of the process.
void startDownloading(const sys::URL& url, CloudDownloadCompletion completion);
// Waits for startDownloading; throws its error. Not from the main thread's own blocks
// unless it may run the main loop meanwhile (it does, there).
void downloadFromiCloudIfNeeded(const sys::URL& url);
// Asks for the file and polls its downloading status every 0.5 seconds on the main queue:
// true once it is current, false when the download fails (at a tick) or cannot be started
// (at once, on this thread). A download that stays under way is polled without end.
void downloadICloudFile(const sys::URL& url, std::function<void(bool)> completion = {});
// Waits for downloadICloudFile and answers its Bool.
bool startDownloadICloudFile(const sys::URL& url);

}  // namespace corvale
