#include "System/Foundation/URL.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "tests/support/TempHome.h"

using sys::URL;

namespace {

struct FileCase {
    std::string path;
    std::optional<bool> isDirectory;
    std::string absolute;
    std::string decodedPath;
    std::string last;
    std::string extension;
};

TEST(URLTest, fileURLsEncodeTheirPathAndDecodeItBack) {
    const FileCase cases[] = {
        {"/tmp/a b/c.txt", false, "file:///tmp/a%20b/c.txt", "/tmp/a b/c.txt", "c.txt", "txt"},
        {"/tmp/Gr\u00fc\u00dfe/\u00e4.png", false, "file:///tmp/Gr%C3%BC%C3%9Fe/%C3%A4.png",
         "/tmp/Gr\u00fc\u00dfe/\u00e4.png", "\u00e4.png", "png"},
        {"/tmp/50%#1?.txt", false, "file:///tmp/50%25%231%3F.txt", "/tmp/50%#1?.txt", "50%#1?.txt",
         "txt"},
        {"/tmp/folder", true, "file:///tmp/folder/", "/tmp/folder", "folder", ""},
        {"/tmp/folder/", std::nullopt, "file:///tmp/folder/", "/tmp/folder", "folder", ""},
        {"/tmp/Photos.app", true, "file:///tmp/Photos.app/", "/tmp/Photos.app", "Photos.app",
         "app"},
        {"/", true, "file:///", "/", "/", ""},
        {"/tmp/archive.tar.gz", false, "file:///tmp/archive.tar.gz", "/tmp/archive.tar.gz",
         "archive.tar.gz", "gz"},
        {"/tmp/.hidden", false, "file:///tmp/.hidden", "/tmp/.hidden", ".hidden", ""},
        {"/tmp/trailing.", false, "file:///tmp/trailing.", "/tmp/trailing.", "trailing.", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        URL url = URL::fileURLWithPath(c.path, c.isDirectory);
        EXPECT_TRUE(url.isFileURL());
        EXPECT_EQ(url.absoluteString(), c.absolute);
        EXPECT_EQ(url.path(), c.decodedPath);
        EXPECT_EQ(url.lastPathComponent(), c.last);
        EXPECT_EQ(url.pathExtension(), c.extension);
        auto reparsed = URL::string(c.absolute);
        ASSERT_TRUE(reparsed.has_value());
        EXPECT_EQ(*reparsed, url);
        EXPECT_EQ(reparsed->path(), c.decodedPath);
    }
}

TEST(URLTest, relativeFilePathsAreTakenAgainstTheCurrentFolder) {
    auto cwd = std::filesystem::current_path().string();
    EXPECT_EQ(URL::fileURLWithPath("rel/x.txt", false).path(), cwd + "/rel/x.txt");
    EXPECT_EQ(URL::fileURLWithPath("", true).path(), cwd);
}

struct ParseCase {
    std::string text;
    std::string scheme;
    std::optional<std::string> host;
    std::optional<int> port;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

TEST(URLTest, parsesThepartsOfURLText) {
    const ParseCase cases[] = {
        {"https://user@example.com:8443/a/b.html?q=1&r=two#frag", "https", "example.com", 8443,
         "/a/b.html", "q=1&r=two", "frag"},
        {"http://example.com", "http", "example.com", std::nullopt, "", std::nullopt, std::nullopt},
        {"http://example.com/", "http", "example.com", std::nullopt, "/", std::nullopt,
         std::nullopt},
        {"http://example.com?x=1", "http", "example.com", std::nullopt, "", "x=1", std::nullopt},
        {"http://[::1]:8080/x", "http", "::1", 8080, "/x", std::nullopt, std::nullopt},
        {"http://example.com/a%20b?#", "http", "example.com", std::nullopt, "/a b", "", ""},
        {"mailto:someone@example.com", "mailto", std::nullopt, std::nullopt, "someone@example.com",
         std::nullopt, std::nullopt},
        {"file:///tmp/a%20b", "file", std::nullopt, std::nullopt, "/tmp/a b", std::nullopt,
         std::nullopt},
        {"docs/read%20me.md?v=2", "", std::nullopt, std::nullopt, "docs/read me.md", "v=2",
         std::nullopt},
        {"//cdn.example.com/lib.js", "", "cdn.example.com", std::nullopt, "/lib.js", std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = URL::string(c.text);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->port(), c.port);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->query(), c.query);
        EXPECT_EQ(url->fragment(), c.fragment);
        EXPECT_EQ(url->absoluteString(), c.text);
    }
    EXPECT_EQ(URL::string("https://user:secret@example.com/")->user(), "user");
}

TEST(URLTest, refusesTextThatIsNoURL) {
    const char* invalid[] = {
        "",
        "http://exa mple.com",
        "http://example.com:99999/",
        "http://example.com:80a/",
        "http://example.com/%zz",
        "http://example.com/%4",
        "http://[::1/",
        "h\u00e9llo",
        "a\tb",
        "http://example.com/\"quoted\"",
    };
    for (const char* text : invalid) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(URL::string(text).has_value());
    }
}

TEST(URLTest, schemeComparisonIgnoresCase) {
    auto url = URL::string("FILE:///tmp/x.txt");
    ASSERT_TRUE(url.has_value());
    EXPECT_TRUE(url->isFileURL());
    EXPECT_EQ(url->path(), "/tmp/x.txt");
}

TEST(URLTest, pathComponentsSplitTheDecodedPath) {
    struct Case {
        std::string text;
        std::vector<std::string> components;
    } cases[] = {
        {"file:///a/b%20c/d/", {"/", "a", "b c", "d"}},
        {"file:///", {"/"}},
        {"http://h", {}},
        {"http://h/", {"/"}},
        {"http://h/x//y", {"/", "x", "y"}},
        {"rel/path", {"rel", "path"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(URL::string(c.text)->pathComponents(), c.components);
    }
}

TEST(URLTest, appendingAndDeleting) {
    struct Case {
        std::string base;
        std::string operation;
        std::string argument;
        std::string expected;
    } cases[] = {
        {"file:///a/", "append", "b c", "file:///a/b%20c"},
        {"file:///a", "append", "b", "file:///a/b"},
        {"file:///a", "append", "sub/file.txt", "file:///a/sub/file.txt"},
        {"file:///a", "appendDir", "b", "file:///a/b/"},
        {"http://h", "append", "x", "http://h/x"},
        {"http://h/p?q=1#f", "append", "x", "http://h/p/x?q=1#f"},
        {"file:///a/b", "extension", "png", "file:///a/b.png"},
        {"file:///a/b/", "extension", "app", "file:///a/b.app/"},
        {"file:///a/b", "extension", "", "file:///a/b"},
        {"file:///a/b/c.txt", "deleteLast", "", "file:///a/b/"},
        {"file:///a/", "deleteLast", "", "file:///"},
        {"file:///", "deleteLast", "", "file:///"},
        {"http://h/a/b?q", "deleteLast", "", "http://h/a/?q"},
        {"file:///a/b.txt", "deleteExtension", "", "file:///a/b"},
        {"file:///a/b.tar.gz", "deleteExtension", "", "file:///a/b.tar"},
        {"file:///a/b", "deleteExtension", "", "file:///a/b"},
        {"file:///a/.hidden", "deleteExtension", "", "file:///a/.hidden"},
        {"file:///a/Tool.app/", "deleteExtension", "", "file:///a/Tool/"},
        {"file:///a/b%20c.t%20x", "deleteExtension", "", "file:///a/b%20c"},
        // Escapes the encoder would not have written still come off whole.
        {"http://h/a.t%7Ex", "deleteExtension", "", "http://h/a"},
        {"http://h/na%6De.png?v=1", "deleteExtension", "", "http://h/na%6De?v=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base + " " + c.operation + " " + c.argument);
        auto base = URL::string(c.base);
        ASSERT_TRUE(base.has_value());
        URL result;
        if (c.operation == "append")
            result = base->appendingPathComponent(c.argument);
        else if (c.operation == "appendDir")
            result = base->appendingPathComponent(c.argument, true);
        else if (c.operation == "extension")
            result = base->appendingPathExtension(c.argument);
        else if (c.operation == "deleteLast")
            result = base->deletingLastPathComponent();
        else
            result = base->deletingPathExtension();
        EXPECT_EQ(result.absoluteString(), c.expected);
    }
}

TEST(URLTest, standardizedResolvesDotSegments) {
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {"file:///a/./b/../c", "file:///a/c"},
        {"file:///a/b/..", "file:///a/"},
        {"http://h/a/b/../../..", "http://h/"},
        {"http://h/a/./", "http://h/a/"},
        {"../x/./y", "../x/y"},
        {"http://h", "http://h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(URL::string(c.text)->standardized().absoluteString(), c.expected);
    }
}

TEST(URLTest, referencesResolveAgainstABase) {
    // RFC 3986's own examples, base "http://a/b/c/d;p?q".
    const URL base = *URL::string("http://a/b/c/d;p?q");
    struct Case {
        std::string reference;
        std::string expected;
    } cases[] = {
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"../g", "http://a/b/g"},
        {"../../../g", "http://a/g"},
        {"https://other.example/x", "https://other.example/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        ASSERT_TRUE(URL::string(c.reference, base));
        EXPECT_EQ(URL::string(c.reference, base)->absoluteString(), c.expected);
    }
    EXPECT_EQ(URL::string("g", *URL::string("https://h"))->absoluteString(), "https://h/g");
    EXPECT_FALSE(URL::string("a b", base));
}

class URLFileTest : public corvale::test::TempHome {};

TEST_F(URLFileTest, resolvingSymlinksFollowsLinksAndKeepsMissingPaths) {
    auto real = home() / "real folder";
    std::filesystem::create_directories(real);
    std::filesystem::create_directory_symlink(real, home() / "link");
    URL viaLink = URL::fileURLWithPath((home() / "link").string(), true);
    auto resolved = viaLink.resolvingSymlinksInPath();
    EXPECT_EQ(resolved.path(), std::filesystem::canonical(real).string());
    EXPECT_TRUE(resolved.hasDirectoryPath());

    URL missing = URL::fileURLWithPath("/no/such/./place/../file", false);
    EXPECT_EQ(missing.resolvingSymlinksInPath().path(), "/no/such/file");

    // Without a hint, the file system decides whether the URL is a folder's.
    EXPECT_TRUE(URL::fileURLWithPath(real.string()).hasDirectoryPath());
    EXPECT_FALSE(URL::fileURLWithPath((home() / "absent").string()).hasDirectoryPath());
}

TEST(URLTest, equalURLsHashAlike) {
    std::unordered_set<URL> set;
    set.insert(*URL::string("http://h/a"));
    set.insert(*URL::string("http://h/a"));
    set.insert(*URL::string("http://h/a/"));
    EXPECT_EQ(set.size(), 2u);
    EXPECT_LT(*URL::string("http://a"), *URL::string("http://b"));
}

TEST(URLTest, percentCodingRoundTrips) {
    std::string text = "a b/\u00fc%?#";
    auto encoded = sys::percentEncode(text, "/");
    EXPECT_EQ(encoded, "a%20b/%C3%BC%25%3F%23");
    EXPECT_EQ(sys::percentDecode(encoded), text);
    EXPECT_EQ(sys::percentDecode("%e2%82%ac"), "\u20ac");
    EXPECT_FALSE(sys::percentDecode("50%").has_value());
    EXPECT_FALSE(sys::percentDecode("%g1").has_value());
}

}  // namespace
