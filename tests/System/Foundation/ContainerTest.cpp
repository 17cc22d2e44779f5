/*
 * Checks the per-identifier data containers under the XDG data home. containerDataURL creates the
 * Data folder and its standard subfolders on first use with owner-only permissions, returns an
 * equal URL later, and refuses identifiers that cannot be a single folder name. The tests also
 * check that NSHomeDirectory points into the main bundle's container only when that bundle has an
 * identifier, and that NSTemporaryDirectory reads TMPDIR. Each test runs in a temporary home, with
 * environment variables set through the fixture's env.
 */
#include "System/Foundation/Container.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "System/Foundation/Bundle.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/FileSupport.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempHome.h"

namespace fs = std::filesystem;

namespace {

class ContainerTest : public corvale::test::TempHome {
protected:
    // Tests swap the main bundle, so teardown points it back at the folder of the running test
    // executable before the temporary home is removed, and later tests never see a bundle in a
    // deleted folder.
    void TearDown() override {
        sys::Bundle::overrideMainBundleForTesting(sys::URL::fileURLWithPath(
            fs::read_symlink("/proc/self/exe").parent_path().string(), true));
        TempHome::TearDown();
    }
    corvale::test::ScopedEnvironment env;
};

TEST_F(ContainerTest, aContainerIsMadeOnDemandForItsOwnerOnly) {
    auto data = home() / ".local/share/Containers/com.example.App/Data";
    EXPECT_FALSE(fs::exists(data));
    auto url = sys::containerDataURL("com.example.App");
    EXPECT_EQ(url.path(), data.string());
    EXPECT_TRUE(url.hasDirectoryPath());
    // The empty entry checks the Data folder itself.
    for (const char* sub : {"", "Documents", "Library/Preferences", "Library/Caches",
                            "Library/Application Support", "tmp"}) {
        SCOPED_TRACE(sub);
        EXPECT_TRUE(fs::is_directory(data / sub));
    }
    struct stat st {};
    ASSERT_EQ(::stat(data.c_str(), &st), 0);
    // Only the permission bits are compared; 0700 leaves Data and the identifier folder above it
    // to their owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(data.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A second call finds it and leaves what is inside alone.
    writeFile(".local/share/Containers/com.example.App/Data/Documents/kept.txt", "x");
    // A second call with the same identifier yields an equal URL and neither recreates nor empties
    // Documents.
    EXPECT_EQ(sys::containerDataURL("com.example.App"), url);
    EXPECT_TRUE(fs::exists(data / "Documents/kept.txt"));
}

TEST_F(ContainerTest, theDataHomeFollowsXDGRules) {
    struct Case {
        std::optional<std::string> xdgDataHome;
        fs::path expectedBase;
    } cases[] = {
        {(home() / "data").string(), home() / "data"},
        {std::nullopt, home() / ".local/share"},
        {"relative/ignored", home() / ".local/share"},
        {"", home() / ".local/share"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdgDataHome.value_or("(unset)"));
        env.set("XDG_DATA_HOME", c.xdgDataHome);
        EXPECT_EQ(sys::containerDataURL("id").path(),
                  (c.expectedBase / "Containers/id/Data").string());
    }
}

TEST_F(ContainerTest, identifiersThatCannotNameAFolderAreRefused) {
    for (const std::string& id :
         std::vector<std::string>{"", ".", "..", "a/b", "../../etc", std::string("a\0b", 3)}) {
        SCOPED_TRACE(id);
        try {
            sys::containerDataURL(id);
            FAIL() << "expected an error";
        } catch (const sys::Error& e) {
            EXPECT_EQ(e.code(), sys::NSFileWriteInvalidFileNameError);
        }
    }
    // No Containers folder exists after all the refusals, so the identifier is checked before
    // anything is created.
    EXPECT_FALSE(fs::exists(home() / ".local/share/Containers"));
}

TEST_F(ContainerTest, theHomeIsTheMainBundlesContainerWhenItHasAnIdentifier) {
    fs::create_directories(home() / "plain");
    sys::Bundle::overrideMainBundleForTesting(
        sys::URL::fileURLWithPath((home() / "plain").string(), true));
    // A bundle folder without an identifier leaves the home at the real home.
    EXPECT_EQ(sys::NSHomeDirectory(), home().string());
    EXPECT_EQ(sys::realHomeDirectory(), home().string());

    sys::Bundle::overrideMainBundleForTesting(
        sys::URL::fileURLWithPath(corvale::test::fixture("Foundation/Sample.app").string(), true));
    // The expected path shows the Sample.app fixture carries com.example.Sample, so the home moves
    // into its container while realHomeDirectory still reports the real one.
    EXPECT_EQ(sys::NSHomeDirectory(),
              (home() / ".local/share/Containers/com.example.Sample/Data").string());
    EXPECT_EQ(sys::realHomeDirectory(), home().string());
}

TEST_F(ContainerTest, temporaryFolderComesFromTMPDIR) {
    struct Case {
        std::optional<std::string> tmpdir;
        std::string expected;
    } cases[] = {
        {"/var/tmp/mine", "/var/tmp/mine/"},
        {"/var/tmp/slash/", "/var/tmp/slash/"},
        {std::nullopt, "/tmp/"},
        {"relative", "/tmp/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmpdir.value_or("(unset)"));
        env.set("TMPDIR", c.tmpdir);
        EXPECT_EQ(sys::NSTemporaryDirectory(), c.expected);
    }
}

}  // namespace
