#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

// A parsed URL: a file URL or any absolute or relative URL text. Value type; the path,
// query and fragment are kept percent-encoded and decoded on request.
class URL {
public:
    URL() = default;

    // A file URL for a path; a relative path is taken against the current folder. When
    // isDirectory is not given the file system decides whether the URL ends in a slash.
    static URL fileURLWithPath(std::string_view path,
                               std::optional<bool> isDirectory = std::nullopt);
    // Parses URL text; nullopt when it is empty or holds characters a URL cannot carry
    // unescaped (spaces, control characters, non-ASCII) or a malformed escape.
    static std::optional<URL> string(std::string_view text);
    // URL(string:relativeTo:): the text read as a reference against `base` (RFC 3986,
    // section 5.2), so "notes/2.html" or "/a" or "//host/a" take what they lack from it; an
    // absolute text stands as it is. nullopt when the text is no URL text.
    static std::optional<URL> string(std::string_view text, const URL& base);

    bool isFileURL() const;
    bool isEmpty() const { return absoluteString().empty(); }
    const std::string& scheme() const { return scheme_; }
    std::optional<std::string> host() const;
    std::optional<int> port() const { return port_; }
    std::optional<std::string> user() const;
    // The decoded path, without the trailing slash of a folder (but "/" for the root).
    std::string path() const;
    // The path as it stands in the URL text, percent escapes kept.
    const std::string& encodedPath() const { return path_; }
    std::optional<std::string> query() const { return query_; }
    std::optional<std::string> fragment() const { return fragment_; }
    std::string absoluteString() const;

    std::vector<std::string> pathComponents() const;
    std::string lastPathComponent() const;
    std::string pathExtension() const;
    bool hasDirectoryPath() const { return !path_.empty() && path_.back() == '/'; }

    URL appendingPathComponent(std::string_view component, bool isDirectory = false) const;
    URL appendingPathExtension(std::string_view extension) const;
    URL deletingLastPathComponent() const;
    URL deletingPathExtension() const;
    // "." and ".." segments resolved.
    URL standardized() const;
    // For a file URL: the standardized URL of the path with every symbolic link resolved
    // (the URL unchanged when the path does not exist).
    URL resolvingSymlinksInPath() const;

    bool operator==(const URL& other) const { return absoluteString() == other.absoluteString(); }
    std::strong_ordering operator<=>(const URL& other) const {
        return absoluteString() <=> other.absoluteString();
    }

private:
    std::string scheme_;
    bool hasAuthority_ = false;
    std::string userInfo_;  // encoded, without the "@"
    std::string host_;      // encoded
    std::optional<int> port_;
    std::string path_;  // encoded
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

// Percent escapes: encode every byte outside `allowed` (ASCII characters), decode %XX.
std::string percentEncode(std::string_view text, std::string_view allowedExtra,
                          bool allowUnreserved = true);
// Decodes %XX escapes; nullopt when an escape is malformed.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace sys

template <>
struct std::hash<sys::URL> {
    std::size_t operator()(const sys::URL& url) const noexcept {
        return std::hash<std::string>{}(url.absoluteString());
    }
};
