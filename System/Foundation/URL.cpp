/*
 * Parses, resolves and edits URLs held as separate scheme, authority, path, query and fragment
 * strings, all kept encoded. string() splits text front to back into scheme, fragment, query and
 * authority, and what is left is the path; the relative form builds on it and merges paths through
 * removeDotSegments. Path edits work on the encoded path_ and encode new text with percentEncode.
 * Accessors such as path() and host() decode on the way out and fall back to the raw text when an
 * escape is malformed. absoluteString rebuilds the text, and that text is what equality, ordering
 * and hashing compare.
 */
#include "System/Foundation/URL.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace sys {

namespace {

// Characters left unescaped in a path besides the unreserved ones; the segment set lacks '/', so
// an appended extension cannot start a new segment.
constexpr std::string_view kPathExtra = "!$&'()*+,;=:@/";
constexpr std::string_view kSegmentExtra = "!$&'()*+,;=:@";

bool isUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Maps one hex digit of either case to 0–15 and anything else to -1, which callers treat as a
// malformed escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Characters that may stand unescaped somewhere in URL text.
bool isURLCharacter(unsigned char c) {
    if (isUnreserved(c)) return true;
    return std::string_view(":/?#[]@!$&'()*+,;=%").find(static_cast<char>(c)) !=
           std::string_view::npos;
}

// Splits at every '/' and keeps empty pieces: "a//b/" gives a, "", b, "". An empty path gives one
// empty segment because the loop runs while start <= size.
std::vector<std::string> splitSegments(const std::string& path) {
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        segments.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return segments;
}

// Resolves "." and ".." in an encoded path (RFC 3986, remove_dot_segments).
std::string removeDotSegments(const std::string& path) {
    // The leading slash of an absolute path is stripped before splitting and put back at the end,
    // so no empty first segment appears.
    bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string> out;
    auto segments = splitSegments(absolute ? path.substr(1) : path);
    bool trailingSlash = false;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& s = segments[i];
        bool last = i + 1 == segments.size();
        if (s == ".") {
            // A final "." or ".." still marks a folder: "/a/b/." becomes "/a/b/".
            trailingSlash = last;
            continue;
        }
        if (s == "..") {
            // ".." drops the previous segment. With nothing left it vanishes on an absolute path
            // ("/../a" gives "/a"), but a relative path keeps it, as it does after another "..":
            // "../../a" stays.
            if (!out.empty() && out.back() != "..") out.pop_back();
            else if (!absolute) out.push_back("..");
            trailingSlash = last;
            continue;
        }
        // An empty last segment comes from a trailing slash and becomes the flag; empty middle
        // segments from "//" are kept.
        if (last && s.empty()) {
            trailingSlash = true;
            continue;
        }
        out.push_back(s);
        trailingSlash = false;
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i) result += '/';
        result += out[i];
    }
    // The slash goes back only when something is left, so "/." gives "/" rather than "//", and a
    // relative "a/.." gives "".
    if (trailingSlash && !out.empty()) result += '/';
    return result;
}

}  // namespace

// Every byte outside the allowed sets becomes %XX with uppercase hex, so a space gives "%20".
// Bytes from 0x80 up are not matched against allowedExtra, so a UTF-8 'é' (C3 A9) becomes
// "%C3%A9".
std::string percentEncode(std::string_view text, std::string_view allowedExtra,
                          bool allowUnreserved) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if ((allowUnreserved && isUnreserved(c)) ||
            (c < 0x80 && allowedExtra.find(static_cast<char>(c)) != std::string_view::npos)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Each '%' needs two hex digits after it: "%4" or "%zz" fails, while "%41" gives "A".
std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = hexValue(text[i + 1]);
        int lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

bool URL::isFileURL() const {
    // Schemes are case-insensitive: "FILE:///x" names a file too.
    constexpr std::string_view file = "file";
    return scheme_.size() == file.size() &&
           std::equal(scheme_.begin(), scheme_.end(), file.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

URL URL::fileURLWithPath(std::string_view path, std::optional<bool> isDirectory) {
    std::string full(path);
    // The separator is skipped when the current folder is the root, so "x" in "/" gives "/x"
    // rather than "//x".
    if (full.empty() || full.front() != '/') {
        std::error_code ec;
        auto cwd = std::filesystem::current_path(ec).string();
        if (full.empty()) full = cwd;
        else full = cwd + (cwd.size() > 1 ? "/" : "") + full;
    }
    bool directory;
    if (isDirectory) {
        directory = *isDirectory;
    } else {
        // When the caller does not say, a trailing slash in the given text or a stat that finds a
        // folder makes a directory; a path that does not exist counts as a file.
        struct stat st {};
        directory = (full.size() > 1 && full.back() == '/') ||
                    (::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    }
    while (full.size() > 1 && full.back() == '/') full.pop_back();
    // The trailing slashes were trimmed above, so a folder gets exactly one back after encoding;
    // the root "/" already ends in its slash and gets none.
    URL url;
    url.scheme_ = "file";
    url.hasAuthority_ = true;
    // kPathExtra keeps '/', so only characters such as spaces or non-ASCII bytes are escaped:
    // "/tmp/a b" becomes "/tmp/a%20b".
    url.path_ = percentEncode(full, kPathExtra);
    if (directory && url.path_.back() != '/') url.path_ += '/';
    return url;
}

std::optional<URL> URL::string(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // The whole text is checked first: any byte outside isURLCharacter, or a '%' without two hex
    // digits after it, refuses it. So "a b" and "100%" give nullopt.
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (!isURLCharacter(c)) return std::nullopt;
        if (c == '%' && (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 ||
                         hexValue(text[i + 2]) < 0))
            return std::nullopt;
    }
    URL url;
    std::string_view rest = text;
    // scheme: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
    auto colon = rest.find(':');
    auto firstDelimiter = rest.find_first_of("/?#");
    // A colon ends the scheme only if it comes before any '/', '?' or '#', is not the first
    // character, and the text starts with a letter. So "a/b:c" and "1x:y" are read without a
    // scheme.
    if (colon != std::string_view::npos && colon > 0 &&
        (firstDelimiter == std::string_view::npos || colon < firstDelimiter) &&
        std::isalpha(static_cast<unsigned char>(rest[0]))) {
        bool valid = true;
        for (std::size_t i = 0; i < colon; ++i) {
            auto c = static_cast<unsigned char>(rest[i]);
            if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') valid = false;
        }
        // A bad character before the colon, as in "a_b:c", leaves the whole text for the path.
        if (valid) {
            url.scheme_ = std::string(rest.substr(0, colon));
            rest.remove_prefix(colon + 1);
        }
    }
    // The fragment is split off before the query, so a '?' after '#' belongs to the fragment:
    // "p?q#f?g" gives query "q" and fragment "f?g".
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment_ = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (auto q = rest.find('?'); q != std::string_view::npos) {
        url.query_ = std::string(rest.substr(q + 1));
        rest = rest.substr(0, q);
    }
    // The authority runs to the next '/'; the rest, slash included, is the path, so "//h" leaves
    // an empty path.
    if (rest.substr(0, 2) == "//") {
        url.hasAuthority_ = true;
        rest.remove_prefix(2);
        auto end = rest.find('/');
        std::string_view authority = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
        // The last '@' ends the user info, so an earlier '@' stays with the user part.
        if (auto at = authority.rfind('@'); at != std::string_view::npos) {
            url.userInfo_ = std::string(authority.substr(0, at));
            authority.remove_prefix(at + 1);
        }
        std::string_view hostPart = authority;
        // A bracketed IPv6 host keeps its brackets in host_ and may only be followed by ":port". A
        // missing ']' or other text after it fails the parse.
        if (!authority.empty() && authority.front() == '[') {
            auto close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            hostPart = authority.substr(0, close + 1);
            authority.remove_prefix(close + 1);
            if (!authority.empty() && authority.front() != ':') return std::nullopt;
        } else {
            // Otherwise the last colon splits off the port: "h:8080" gives host "h" and port 8080,
            // and a host without a colon keeps everything.
            auto portColon = authority.rfind(':');
            hostPart = authority.substr(0, portColon);
            authority = portColon == std::string_view::npos ? std::string_view{}
                                                             : authority.substr(portColon);
        }
        // An empty port ("h:") leaves port_ unset. The value is checked digit by digit, so it
        // fails past 65535 before it can grow further.
        if (!authority.empty()) {  // ":port"
            auto digits = authority.substr(1);
            if (!digits.empty()) {
                long port = 0;
                for (char c : digits) {
                    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
                    port = port * 10 + (c - '0');
                    if (port > 65535) return std::nullopt;
                }
                url.port_ = static_cast<int>(port);
            }
        }
        url.host_ = std::string(hostPart);
        if (url.host_.find_first_of("/?#@") != std::string::npos) return std::nullopt;
    }
    url.path_ = std::string(rest);
    return url;
}

std::optional<URL> URL::string(std::string_view text, const URL& base) {
    auto reference = string(text);
    // A reference with its own scheme, a base without one, or a failed parse is returned as it is,
    // so "mailto:x" stays itself against any base.
    if (!reference || !reference->scheme_.empty() || base.scheme_.empty()) return reference;
    URL url = *reference;
    url.scheme_ = base.scheme_;
    // A network-path reference ("//host/a") keeps its own authority, query and fragment and takes
    // only the scheme.
    if (reference->hasAuthority_) {
        url.path_ = removeDotSegments(reference->path_);
        return url;
    }
    url.hasAuthority_ = base.hasAuthority_;
    url.userInfo_ = base.userInfo_;
    url.host_ = base.host_;
    url.port_ = base.port_;
    if (reference->path_.empty()) {
        url.path_ = base.path_;
        if (!reference->query_) url.query_ = base.query_;
    } else if (reference->path_.front() == '/') {
        url.path_ = removeDotSegments(reference->path_);
    } else {
        // Merged with the base's folder; a base with an authority and no path has the root.
        std::string merged = base.hasAuthority_ && base.path_.empty()
                                 ? "/" + reference->path_
                                 : base.path_.substr(0, base.path_.rfind('/') + 1) + reference->path_;
        url.path_ = removeDotSegments(merged);
    }
    return url;
}

// The brackets of an IPv6 literal are stripped before decoding. No authority or an empty host
// gives nullopt.
std::optional<std::string> URL::host() const {
    if (!hasAuthority_ || host_.empty()) return std::nullopt;
    std::string h = host_;
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    return percentDecode(h).value_or(h);
}

std::optional<std::string> URL::user() const {
    if (userInfo_.empty()) return std::nullopt;
    auto colon = userInfo_.find(':');
    auto name = userInfo_.substr(0, colon);
    return percentDecode(name).value_or(name);
}

std::string URL::path() const {
    // A bad escape falls back to the raw text; the trim stops at one character, so the root stays
    // "/".
    std::string p = percentDecode(path_).value_or(path_);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::string URL::absoluteString() const {
    std::string s;
    if (!scheme_.empty()) s += scheme_ + ":";
    if (hasAuthority_) {
        s += "//";
        if (!userInfo_.empty()) s += userInfo_ + "@";
        s += host_;
        if (port_) s += ":" + std::to_string(*port_);
    }
    s += path_;
    if (query_) s += "?" + *query_;
    if (fragment_) s += "#" + *fragment_;
    return s;
}

// Works on the decoded path: an absolute path yields "/" first, and doubled slashes are skipped,
// so "/a//b/" gives "/", "a", "b".
std::vector<std::string> URL::pathComponents() const {
    std::vector<std::string> parts;
    std::string p = path();
    if (p.empty()) return parts;
    std::size_t i = 0;
    if (p.front() == '/') {
        parts.push_back("/");
        i = 1;
    }
    while (i < p.size()) {
        auto end = p.find('/', i);
        if (end == std::string::npos) end = p.size();
        if (end > i) parts.push_back(p.substr(i, end - i));
        i = end + 1;
    }
    return parts;
}

std::string URL::lastPathComponent() const {
    auto parts = pathComponents();
    return parts.empty() ? std::string() : parts.back();
}

std::string URL::pathExtension() const {
    auto last = lastPathComponent();
    auto dot = last.rfind('.');
    // No extension for a name without a dot, with only a leading dot (".profile"), with a trailing
    // dot ("a.") or for the root; "a.tar.gz" gives "gz".
    if (dot == std::string::npos || dot == 0 || dot + 1 == last.size() || last == "/") return "";
    return last.substr(dot + 1);
}

URL URL::appendingPathComponent(std::string_view component, bool isDirectory) const {
    URL url = *this;
    // '/' is allowed, so "x/y" adds two segments; leading slashes are dropped so the join never
    // doubles a slash.
    std::string encoded = percentEncode(component, kPathExtra);
    while (!encoded.empty() && encoded.front() == '/') encoded.erase(0, 1);
    if (url.path_.empty() && url.hasAuthority_) url.path_ = "/";
    if (!url.path_.empty() && url.path_.back() != '/') url.path_ += '/';
    url.path_ += encoded;
    if (isDirectory && (url.path_.empty() || url.path_.back() != '/')) url.path_ += '/';
    return url;
}

URL URL::appendingPathExtension(std::string_view extension) const {
    // A folder URL gets the extension before its slash: "/a/b/" with "d" gives "/a/b.d/".
    if (extension.empty() || path_.empty() || path_ == "/") return *this;
    URL url = *this;
    bool directory = url.hasDirectoryPath();
    if (directory) url.path_.pop_back();
    url.path_ += "." + percentEncode(extension, kSegmentExtra);
    if (directory) url.path_ += '/';
    return url;
}

// Trailing slashes are ignored when finding the last component, and the result ends in a slash:
// "/a/b/" gives "/a/". A lone relative component gives "./", and the root or an empty path stays.
URL URL::deletingLastPathComponent() const {
    URL url = *this;
    std::string p = url.path_;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (p == "/" || p.empty()) return url;
    auto slash = p.rfind('/');
    url.path_ = slash == std::string::npos ? "./" : p.substr(0, slash + 1);
    return url;
}

URL URL::deletingPathExtension() const {
    if (pathExtension().empty()) return *this;
    URL url = *this;
    bool directory = url.hasDirectoryPath();
    if (directory) url.path_.pop_back();
    // Cut at the dot of the encoded text: the extension may be escaped in a way the encoder
    // would not have written, so its decoded length says nothing about its encoded one.
    auto slash = url.path_.rfind('/');
    auto dot = url.path_.rfind('.');
    // The dot must come after the last slash with at least one character before it, as
    // pathExtension also requires.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
        url.path_.erase(dot);
    if (directory) url.path_ += '/';
    return url;
}

URL URL::standardized() const {
    URL url = *this;
    url.path_ = removeDotSegments(path_);
    return url;
}

URL URL::resolvingSymlinksInPath() const {
    if (!isFileURL()) return *this;
    char resolved[PATH_MAX];
    // When realpath fails, for instance on a missing file, the standardized URL is returned.
    // Otherwise the resolved path is rebuilt as a file URL that keeps this URL's folder flag.
    if (::realpath(path().c_str(), resolved) == nullptr) return standardized();
    return fileURLWithPath(resolved, hasDirectoryPath());
}

}  // namespace sys
