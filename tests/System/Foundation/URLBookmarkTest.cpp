#include "System/Foundation/URLBookmark.h"

#include "System/Foundation/Error.h"
#include "tests/support/TempHome.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using corvale::test::TempHome;

namespace {

constexpr auto kScoped = sys::BookmarkCreationOptions::withSecurityScope;
constexpr auto kResolveScoped = sys::BookmarkResolutionOptions::withSecurityScope;

class URLBookmarkTest : public TempHome {
protected:
    sys::URL file(const std::string& name, const std::string& text = "hello") {
        return sys::URL::fileURLWithPath(writeFile(name, text).string());
    }
    // The error code a call throws, or 0 when it does not throw.
    static long thrownCode(const std::function<void()>& call) {
        try {
            call();
        } catch (const sys::Error& e) {
            return e.code();
        }
        return 0;
    }
};

TEST_F(URLBookmarkTest, FileAndFolderRoundTripFresh) {
    fs::create_directories(home() / "Pictures" / "2024");
    const sys::URL urls[] = {file("Pictures/a b.png"),
                             sys::URL::fileURLWithPath((home() / "Pictures" / "2024").string())};
    for (const auto& url : urls) {
        auto data = sys::bookmarkData(url, kScoped);
        bool stale = true;
        EXPECT_EQ(sys::resolvingBookmarkData(data, kResolveScoped, stale), url);
        EXPECT_FALSE(stale);
        stale = true;
        EXPECT_EQ(sys::resolvingBookmarkData(data, sys::BookmarkResolutionOptions::none, stale),
                  url);
        EXPECT_FALSE(stale);
    }
}

// A bookmark is for later runs: another process with nothing in memory resolves it.
TEST_F(URLBookmarkTest, ResolvesInAnotherProcess) {
    auto url = file("doc.txt");
    auto data = sys::bookmarkData(url, kScoped);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int status = 1;
        try {
            bool stale = true;
            status = sys::resolvingBookmarkData(data, kResolveScoped, stale) == url && !stale ? 0 : 2;
        } catch (...) {
        }
        ::_exit(status);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(URLBookmarkTest, EditedOrForgedDataNeverResolves) {
    auto url = file("secret-plans.txt");
    auto other = file("other.txt");
    const sys::Data good = sys::bookmarkData(url, kScoped);
    const sys::Data otherGood = sys::bookmarkData(other, kScoped);

    struct Case {
        const char* name;
        std::function<sys::Data()> make;
    };
    auto flipped = [&](std::size_t offset) {
        sys::Data d = good;
        d.mutableBytes()[offset] ^= 0x01;
        return d;
    };
    const Case cases[] = {
        {"empty", [] { return sys::Data(); }},
        {"not a bookmark", [] { return sys::Data::fromString("just some text in defaults"); }},
        {"truncated", [&] { return sys::Data(good.bytes(), good.count() - 1); }},
        {"extended", [&] { sys::Data d = good; d.append("x", 1); return d; }},
        {"scope flag edited", [&] { return flipped(5); }},
        {"inode edited", [&] { return flipped(16); }},
        {"path edited", [&] { return flipped(30); }},
        {"seal edited", [&] { return flipped(good.count() - 1); }},
        {"path of another bookmark, this seal", [&] {
             sys::Data d = otherGood;
             std::copy(good.bytes() + good.count() - 32, good.bytes() + good.count(),
                       d.mutableBytes() + d.count() - 32);
             return d;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sys::Data data = c.make();
        bool stale = false;
        for (auto options : {kResolveScoped, sys::BookmarkResolutionOptions::none}) {
            EXPECT_EQ(thrownCode([&] { sys::resolvingBookmarkData(data, options, stale); }),
                      sys::NSFileReadCorruptFileError);
        }
    }
}

TEST_F(URLBookmarkTest, AnotherUsersSecretRefusesTheBookmark) {
    auto url = file("a.txt");
    auto data = sys::bookmarkData(url, kScoped);
    fs::remove(sys::bookmarkSecretPath());
    sys::bookmarkData(url, kScoped);  // makes a new secret
    bool stale = false;
    EXPECT_EQ(thrownCode([&] { sys::resolvingBookmarkData(data, kResolveScoped, stale); }),
              sys::NSFileReadCorruptFileError);
}

TEST_F(URLBookmarkTest, SecurityScopeIsOnlyGivenWhenAskedAtCreation) {
    auto url = file("plain.txt");
    auto plain = sys::bookmarkData(url);
    bool stale = true;
    EXPECT_NE(thrownCode([&] { sys::resolvingBookmarkData(plain, kResolveScoped, stale); }), 0);
    EXPECT_EQ(sys::resolvingBookmarkData(plain, sys::BookmarkResolutionOptions::none, stale), url);
    EXPECT_FALSE(stale);
}

TEST_F(URLBookmarkTest, MovedReplacedOrDeletedItems) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
        std::string expectedName;  // empty: resolution fails
    };
    const Case cases[] = {
        {"untouched", [](const fs::path&) {}, "item.txt"},
        {"replaced by a new file (atomic save)",
         [](const fs::path& p) {
             std::ofstream(p.string() + ".new") << "new contents";
             fs::rename(p.string() + ".new", p);
         },
         "item.txt"},
        {"renamed in its folder",
         [](const fs::path& p) { fs::rename(p, p.parent_path() / "renamed.txt"); }, "renamed.txt"},
        {"moved to another folder",
         [](const fs::path& p) {
             fs::create_directories(p.parent_path() / "elsewhere");
             fs::rename(p, p.parent_path() / "elsewhere" / "item.txt");
         },
         ""},
        {"deleted", [](const fs::path& p) { fs::remove(p); }, ""},
        {"folder deleted", [](const fs::path& p) { fs::remove_all(p.parent_path()); }, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto folder = home() / ("case" + std::to_string(n++));
        auto path = writeFile(fs::relative(folder / "item.txt", home()).string(), "old");
        auto data = sys::bookmarkData(sys::URL::fileURLWithPath(path.string()), kScoped);
        c.change(path);
        bool stale = false;
        if (c.expectedName.empty()) {
            EXPECT_EQ(thrownCode([&] { sys::resolvingBookmarkData(data, kResolveScoped, stale); }),
                      sys::NSFileNoSuchFileError);
            continue;
        }
        auto url = sys::resolvingBookmarkData(data, kResolveScoped, stale);
        EXPECT_EQ(url.path(), (folder / c.expectedName).string());
        EXPECT_EQ(stale, std::string(c.name) != "untouched");
    }
}

TEST_F(URLBookmarkTest, CreationRefusesWhatCannotBeReopened) {
    EXPECT_EQ(thrownCode([] { sys::bookmarkData(*sys::URL::string("https://example.org/a.png")); }),
              262);
    auto missing = sys::URL::fileURLWithPath((home() / "nothing-here.png").string());
    EXPECT_EQ(thrownCode([&] { sys::bookmarkData(missing, kScoped); }),
              sys::NSFileReadNoSuchFileError);
}

TEST_F(URLBookmarkTest, SecretIsPrivateAndMadeOnce) {
    auto secretPath = fs::path(sys::bookmarkSecretPath());
    EXPECT_EQ(secretPath, home() / ".config" / "corvale" / "bookmark-secret");
    EXPECT_FALSE(fs::exists(secretPath));
    auto url = file("a.txt");
    auto first = sys::bookmarkData(url, kScoped);

    struct stat st {};
    ASSERT_EQ(::stat(secretPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    auto inode = st.st_ino;
    ASSERT_EQ(::stat(secretPath.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    EXPECT_EQ(sys::bookmarkData(url, kScoped), first);  // the same secret, the same token
    ASSERT_EQ(::stat(secretPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, inode);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(secretPath.parent_path())) ++entries;
    EXPECT_EQ(entries, 1) << "no temporary file is left behind";
}

TEST_F(URLBookmarkTest, SecretReadableByOthersIsRefusedNotReplaced) {
    auto url = file("a.txt");
    auto data = sys::bookmarkData(url, kScoped);
    auto secretPath = sys::bookmarkSecretPath();
    fs::permissions(secretPath, fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::add);
    bool stale = false;
    EXPECT_EQ(thrownCode([&] { sys::bookmarkData(url, kScoped); }), sys::NSFileReadNoPermissionError);
    EXPECT_EQ(thrownCode([&] { sys::resolvingBookmarkData(data, kResolveScoped, stale); }),
              sys::NSFileReadNoPermissionError);
    fs::permissions(secretPath, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    EXPECT_EQ(sys::resolvingBookmarkData(data, kResolveScoped, stale), url);
}

TEST_F(URLBookmarkTest, ConcurrentFirstUseAgreesOnOneSecret) {
    auto url = file("a.txt");
    std::vector<sys::Data> tokens(8);
    std::vector<std::thread> threads;
    for (auto& token : tokens) threads.emplace_back([&] { token = sys::bookmarkData(url, kScoped); });
    for (auto& t : threads) t.join();
    for (const auto& token : tokens) EXPECT_EQ(token, tokens.front());
    bool stale = true;
    EXPECT_EQ(sys::resolvingBookmarkData(tokens.back(), kResolveScoped, stale), url);
}

TEST(SecurityScopedAccess, CountsPerItem) {
    auto url = sys::URL::fileURLWithPath("/tmp/scoped-item", true);
    auto sameItem = *sys::URL::string("file:///tmp/./scoped-item");
    EXPECT_EQ(sys::securityScopedAccessCount(url), 0);
    EXPECT_TRUE(sys::startAccessingSecurityScopedResource(url));
    EXPECT_TRUE(sys::startAccessingSecurityScopedResource(sameItem));
    EXPECT_EQ(sys::securityScopedAccessCount(url), 2);
    sys::stopAccessingSecurityScopedResource(url);
    EXPECT_EQ(sys::securityScopedAccessCount(sameItem), 1);
    sys::stopAccessingSecurityScopedResource(url);
    sys::stopAccessingSecurityScopedResource(url);  // one stop too many changes nothing
    EXPECT_EQ(sys::securityScopedAccessCount(url), 0);
    EXPECT_TRUE(sys::startAccessingSecurityScopedResource(url));
    EXPECT_EQ(sys::securityScopedAccessCount(url), 1);
    sys::stopAccessingSecurityScopedResource(url);

    auto web = *sys::URL::string("https://example.org/");
    EXPECT_FALSE(sys::startAccessingSecurityScopedResource(web));
    EXPECT_EQ(sys::securityScopedAccessCount(web), 0);
}

TEST(SecurityScopedAccess, BalancedFromManyThreads) {
    auto url = sys::URL::fileURLWithPath("/tmp/threaded-item");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                sys::startAccessingSecurityScopedResource(url);
                sys::stopAccessingSecurityScopedResource(url);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(sys::securityScopedAccessCount(url), 0);
}

}  // namespace
