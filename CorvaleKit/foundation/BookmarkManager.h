#pragma once

#include "System/Foundation/URL.h"

#include <optional>
#include <string>
#include <utility>

namespace corvale {

// The kit's store of security-scoped bookmarks: each lives in the standard user defaults
// under the lowercase hexadecimal MD5 of the URL's absolute text, and is turned back into a
// URL on request, renewed when the system reports it stale. It never starts or stops access
// to a resource: whoever reads through a restored URL does that. URLs inside the process's
// own container need no bookmark and come back as they are. Callable from any thread.
class BookmarkManager {
public:
    static BookmarkManager& shared();

    BookmarkManager() = default;
    virtual ~BookmarkManager() = default;
    BookmarkManager(const BookmarkManager&) = delete;
    BookmarkManager& operator=(const BookmarkManager&) = delete;

    // Stores a bookmark of the URL; false, storing nothing, when none can be made.
    virtual bool bookmarkUrl(const sys::URL& url);
    // The URL of the entry stored for this absolute URL text (no container test).
    virtual std::optional<sys::URL> restoreURL(const std::string& url);
    virtual std::optional<sys::URL> restoreURLObj(const sys::URL& url);
    // The URL and whether its bookmark was stale (and has been renewed).
    virtual std::pair<std::optional<sys::URL>, bool> restoreURL(const sys::URL& url);
    // The URL only when its bookmark was stale.
    virtual std::optional<sys::URL> restoreURLIfStale(const sys::URL& url);
    // Tries the security scope, then no scope; a stale entry is renewed unless the URL came
    // from a bookmark itself.
    virtual std::optional<sys::URL> restoreURL(const sys::URL& url, bool isFromBookmarkURL);

    // The defaults key of a URL text: 32 lowercase hexadecimal digits; nullopt only when
    // the digest cannot be computed (a crypto library without MD5).
    static std::optional<std::string> entryKey(const std::string& urlText);

private:
    std::optional<sys::URL> resolveEntry(const std::string& urlText, bool& isStale);
};

}  // namespace corvale
