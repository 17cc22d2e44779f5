/*
 * Stores and resolves security-scoped bookmarks in the standard user defaults, keyed by the digest
 * from entryKey. bookmarkUrl writes an entry. Each restore reads it through storedBookmark and
 * resolves it through resolve, and when the system reports the entry stale it is written again
 * through bookmarkUrl. The URL-taking overloads return container URLs before any lookup, while the
 * text overload skips that test.
 */
#include "CorvaleKit/foundation/BookmarkManager.h"

#include "CorvaleKit/foundation/DataHashExt.h"
#include "CorvaleKit/foundation/URLExt.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/URLBookmark.h"
#include "System/Foundation/UserDefaults.h"

namespace corvale {

namespace {

// Gives nullopt both when no key can be made and when nothing is stored under the key.
std::optional<sys::Data> storedBookmark(const std::string& urlText) {
    auto key = BookmarkManager::entryKey(urlText);
    if (!key) return std::nullopt;
    return sys::UserDefaults::standard().dataForKey(*key);
}

std::optional<sys::URL> resolve(const sys::Data& data, sys::BookmarkResolutionOptions options,
                                bool& isStale) {
    // A throw becomes nullopt, so a bookmark that cannot be resolved reads the same as no
    // bookmark.
    try {
        return sys::resolvingBookmarkData(data, options, isStale);
    } catch (const sys::Error&) {
        return std::nullopt;
    }
}

}  // namespace

BookmarkManager& BookmarkManager::shared() {
    static BookmarkManager instance;
    return instance;
}

std::optional<std::string> BookmarkManager::entryKey(const std::string& urlText) {
    // The digest of the text's bytes: for UTF-8 text the same as the text's digest, and a
    // key of its own for any other bytes.
    return hashed(sys::Data::fromString(urlText), HashType::md5, HashOutputType::hex);
}

bool BookmarkManager::bookmarkUrl(const sys::URL& url) {
    auto key = entryKey(url.absoluteString());
    if (!key) return false;
    // If creation throws, nothing is written, so any earlier entry under the key stays as it was.
    sys::Data data;
    try {
        data = sys::bookmarkData(url, sys::BookmarkCreationOptions::withSecurityScope);
    } catch (const sys::Error&) {
        return false;
    }
    sys::UserDefaults::standard().setData(std::move(data), *key);
    return true;
}

std::optional<sys::URL> BookmarkManager::resolveEntry(const std::string& urlText, bool& isStale) {
    // Reset first, so a missing entry reports not stale.
    isStale = false;
    auto data = storedBookmark(urlText);
    if (!data) return std::nullopt;
    auto url = resolve(*data, sys::BookmarkResolutionOptions::withSecurityScope, isStale);
    // The fresh bookmark is stored under the resolved URL's own text, and its result is ignored: a
    // failed renewal still returns the URL.
    if (url && isStale) bookmarkUrl(*url);
    return url;
}

std::optional<sys::URL> BookmarkManager::restoreURL(const std::string& url) {
    bool isStale = false;
    return resolveEntry(url, isStale);
}

std::optional<sys::URL> BookmarkManager::restoreURLObj(const sys::URL& url) {
    if (isInsideAppContainer(url)) return url;
    return restoreURL(url.absoluteString());
}

std::pair<std::optional<sys::URL>, bool> BookmarkManager::restoreURL(const sys::URL& url) {
    if (isInsideAppContainer(url)) return {url, false};
    bool isStale = false;
    auto resolved = resolveEntry(url.absoluteString(), isStale);
    // A failed resolve reports not stale, whatever the flag was set to.
    if (!resolved) return {std::nullopt, false};
    return {resolved, isStale};
}

std::optional<sys::URL> BookmarkManager::restoreURLIfStale(const sys::URL& url) {
    auto [resolved, isStale] = restoreURL(url);
    // A fresh bookmark gives nullopt, the same answer as a missing one.
    return isStale ? resolved : std::nullopt;
}

std::optional<sys::URL> BookmarkManager::restoreURL(const sys::URL& url, bool isFromBookmarkURL) {
    if (isInsideAppContainer(url)) return url;
    auto data = storedBookmark(url.absoluteString());
    if (!data) return std::nullopt;
    bool isStale = false;
    auto resolved = resolve(*data, sys::BookmarkResolutionOptions::withSecurityScope, isStale);
    // When the scoped resolve fails, the same data is tried again with no options.
    if (!resolved) resolved = resolve(*data, sys::BookmarkResolutionOptions::none, isStale);
    // isFromBookmarkURL set to true skips the renewal even when the entry is stale.
    if (resolved && isStale && !isFromBookmarkURL) bookmarkUrl(*resolved);
    return resolved;
}

}  // namespace corvale

