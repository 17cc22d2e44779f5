#pragma once

#include "System/Foundation/Data.h"
#include "System/Foundation/URL.h"

#include <string>

namespace sys {

// Bit values as the platform has them, so that stored options read alike everywhere.
enum class BookmarkCreationOptions : unsigned {
    none = 0,
    withSecurityScope = 1u << 11,
};
enum class BookmarkResolutionOptions : unsigned {
    none = 0,
    withSecurityScope = 1u << 10,
};

// Bookmark data: a durable token that lets a later run reopen the same file or folder.
// It records the item's path and its identity (device and inode) and is sealed with
// HMAC-SHA-256 under a per-user secret, so a token edited or forged in a defaults file
// never resolves. The secret lives in bookmarkSecretPath(), readable by the user alone,
// created once from the system's random generator; it is read on every use and never
// cached, so every call sees what a new process would.

// The bookmark of a file URL whose item exists. Throws sys::Error (Cocoa domain) for a URL
// that is not a file URL, an item that does not exist, or a secret that cannot be used.
Data bookmarkData(const URL& url, BookmarkCreationOptions options = BookmarkCreationOptions::none);

// Resolves bookmark data. The same item at the recorded path gives its URL, isStale false.
// Another item now at that path (the file was replaced), or the recorded item renamed within
// its folder, gives that URL with isStale true; the caller should bookmark it anew. Throws
// sys::Error when the data is not a bookmark or fails authentication, when the security
// scope is asked of a bookmark made without one, and when the item cannot be found.
URL resolvingBookmarkData(const Data& data, BookmarkResolutionOptions options, bool& isStale);

// Where the per-user bookmark secret is kept: $XDG_CONFIG_HOME (else ~/.config), then
// "corvale/bookmark-secret".
std::string bookmarkSecretPath();

// Access to a security-scoped resource, counted per item (thread-safe). There is no sandbox
// here to open, so starting succeeds for every file URL; the counts keep callers' pairing
// honest and visible. Stopping more often than starting leaves the count at zero.
bool startAccessingSecurityScopedResource(const URL& url);
void stopAccessingSecurityScopedResource(const URL& url);
// Starts not yet matched by a stop for the item.
int securityScopedAccessCount(const URL& url);

}  // namespace sys
