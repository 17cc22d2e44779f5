#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "System/Foundation/Error.h"
#include "System/Foundation/URL.h"
#include "System/Foundation/UserDefaults.h"
#include "tests/support/PropertyListBytes.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempHome.h"

using sys::PlistArray;
using sys::PropertyList;
using sys::UserDefaults;

namespace {

constexpr const char* kReaderVariable = "CORVALE_DEFAULTS_READER";

// Started as a reader (see readInNextProcess), this executable opens the suite as every
// program of ours does at start, prints the key's text ("<none>" when absent), writes a key
// of its own and exits before any test runs: "suite|key".
int runAsReaderIfAsked() {
    const char* job = std::getenv(kReaderVariable);
    if (!job) return 0;
    ::alarm(60);  // a reader that hangs dies, and the test sees it
    std::string text = job;
    auto bar = text.find('|');
    {
        UserDefaults defaults(text.substr(0, bar));
        auto value = defaults.stringForKey(text.substr(bar + 1));
        std::printf("%s\n", value ? value->c_str() : "<none>");
        defaults.setBool(true, "reader");
        if (!defaults.synchronize()) std::_Exit(2);
    }
    std::fflush(stdout);
    std::_Exit(0);
}
const int readerExit = runAsReaderIfAsked();

class UserDefaultsHostileFileTest : public corvale::test::TempHome {
protected:
    static constexpr const char* kSuite = "com.example.Hostile";

    std::filesystem::path storeFile() const {
        return home() / ".local/share/Containers" / kSuite / "Data/Library/Preferences" /
               (std::string(kSuite) + ".plist");
    }
    std::vector<std::filesystem::path> asideFiles() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(storeFile().parent_path()))
            if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
                found.push_back(entry.path());
        return found;
    }
    static std::string contents(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A new process reads the key as a program's start would.
    corvale::test::ProcessRun readInNextProcess(const std::string& key) {
        corvale::test::ScopedEnvironment env;
        env.set(kReaderVariable, std::string(kSuite) + "|" + key);
        return corvale::test::runProcess({"/proc/self/exe"});
    }
};

// Each of these crashed or stalled every start that read it; now it is a corrupt file like
// any other: kept aside whole, and a new one begun.
TEST_F(UserDefaultsHostileFileTest, aHostileFileIsKeptAsideAndTheNextStartGoesOn) {
    using namespace corvale::test;
    const std::pair<const char*, std::string> cases[] = {
        {"XML arrays 180,000 deep, unclosed", nestedXMLArrays(180000, false)},
        {"binary arrays 87,500 deep", nestedBinaryCollections(87500)},
        {"binary shared arrays standing for 2^40 values", sharedArrayBomb(40)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(storeFile().parent_path());
        writeFile(std::filesystem::relative(storeFile(), home()).string(), bytes);

        auto run = readInNextProcess("anything");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "<none>\n");
        EXPECT_NE(run.err.find("kept it as"), std::string::npos) << run.err;

        auto aside = asideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(contents(aside[0]) == bytes);
        UserDefaults defaults(kSuite);
        EXPECT_TRUE(defaults.boolForKey("reader"));
    }
}

// A legal Linux file name whose bytes are not UTF-8 cannot be a string of the file: the set
// is refused and stores nothing, so no later process reads a shortened name.
TEST_F(UserDefaultsHostileFileTest, aValueThatCannotBeStoredWholeIsRefusedAtTheSet) {
    const std::string name = "/tmp/L\xf6we \xe9t\xe9.png";
    {
        UserDefaults defaults(kSuite);
        defaults.setString("/tmp/earlier.png", "image");
        auto refused = [&](auto&& set) {
            try {
                set();
                ADD_FAILURE() << "expected the set to be refused";
            } catch (const sys::Error& e) {
                EXPECT_EQ(e.code(), sys::NSPropertyListWriteInvalidError);
                EXPECT_NE(e.localizedDescription().find("not valid UTF-8"), std::string::npos)
                    << e.localizedDescription();
            }
        };
        refused([&] { defaults.setObject(PlistArray{"/tmp/a.png", name}, "image"); });
        refused([&] { defaults.setURL(sys::URL::fileURLWithPath(name, false), "image"); });
        refused([&] { defaults.setString(name, "image"); });  // read back as "/tmp/L" once
        EXPECT_EQ(defaults.stringForKey("image"), "/tmp/earlier.png");
        ASSERT_TRUE(defaults.synchronize());
    }
    auto run = readInNextProcess("image");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "/tmp/earlier.png\n");
}

}  // namespace
