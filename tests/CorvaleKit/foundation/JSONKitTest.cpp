/*
 * Tests JSON parsing from text, files and the main bundle, and saving values to files. A value
 * type in the sample namespace gives the saver something to encode, and its toJSON form is
 * compared with what is read back. Saves are checked to go through temporary files: one test
 * respawns this executable as a saver, kills it mid-save twenty times, and expects the next save
 * to leave no temporary with the target's prefix. Failed saves throw sys::Error and leave existing
 * files as they were.
 */
#include "CorvaleKit/foundation/JSONKit.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "System/Foundation/Bundle.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/FileSupport.h"
#include "tests/support/Eventually.h"
#include "tests/support/SelfProcess.h"
#include "tests/support/TempHome.h"

namespace fs = std::filesystem;
using corvale::JSONKit;

namespace sample {

struct Settings {
    std::string name{};
    int count = 0;
    double ratio = 0;
    std::vector<std::string> tags{};
    std::optional<std::string> note{};
};

// Mirrors the object a save is expected to write, so one equality check covers every member; an
// absent note becomes JSON null.
sys::JSONValue toJSON(const Settings& s) {
    return sys::JSONValue::Object{{"name", s.name},
                                  {"count", s.count},
                                  {"ratio", s.ratio},
                                  {"tags", sys::toJSON(s.tags)},
                                  {"note", sys::toJSON(s.note)}};
}

}  // namespace sample

namespace {

// Reads the whole file as raw bytes so tests can inspect the exact saved text.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

sys::URL fileURL(const fs::path& path) { return sys::URL::fileURLWithPath(path.string()); }

// About 200 KB of JSON: a save takes long enough to be caught midway.
sample::Settings largeSettings(const std::string& name) {
    // The 2000 tags of 100 characters each make up most of the size.
    return {name, 2000, 0.5, std::vector<std::string>(2000, std::string(100, 't')), "large"};
}

// When started as a saver (see the test below), this executable saves a large value to the
// file named in the variable again and again until it is killed.
int runAsSaverIfAsked() {
    // Without the variable the process is an ordinary test run and the function returns at once.
    const char* target = std::getenv("CORVALE_JSON_SAVER");
    if (!target) return 0;
    // Each round saves a different name, so consecutive saves differ. Any save error ends the
    // process with status 1 through _Exit, which skips static destructors.
    for (int round = 0;; ++round) {
        try {
            JSONKit::saveToFile(largeSettings("saver " + std::to_string(round)), fileURL(target));
        } catch (const sys::Error&) {
            std::_Exit(1);
        }
    }
}
// Runs during dynamic initialisation of this file's globals, so a spawned saver starts its endless
// loop before the tests run.
const int saverExit = runAsSaverIfAsked();

TEST(JSONKit, ParsesTextsOfObjectsAndArraysOnly) {
    EXPECT_EQ(JSONKit::parse(R"({"a": [1, 2]})")->operator[]("a")[1].asInt64(), 2);
    EXPECT_EQ(JSONKit::parse("[true]")->operator[](0).asBool(), true);
    // Empty text, an unclosed object, a trailing comma, a top-level scalar, a second document and
    // a misspelled literal all give no value.
    for (const char* bad : {"", "{", "[1,]", "42", "\"text\"", "{} []", "{\"a\": nul}"}) {
        EXPECT_FALSE(JSONKit::parse(bad).has_value()) << bad;
    }
}

class JSONKitFiles : public corvale::test::TempHome {};

TEST_F(JSONKitFiles, ParsesFilesAndAnswersNilForEveryFailure) {
    // A leading byte-order mark is accepted and the UTF-8 text after it is decoded.
    EXPECT_EQ(JSONKit::parse(fileURL(corvale::test::fixture("json/bom.json")))->operator[]("greeting").asString(),
              "Grüße");
    struct Case {
        const char* what;
        sys::URL url;
    };
    // Each failure answers no value instead of throwing, whether it comes from content, encoding,
    // a missing file, a folder or a non-file URL.
    const Case failures[] = {
        {"cut short", fileURL(corvale::test::fixture("json/truncated.json"))},
        {"bare scalar", fileURL(corvale::test::fixture("json/scalar.json"))},
        {"Latin-1 bytes", fileURL(corvale::test::fixture("json/latin1.json"))},
        {"two documents", fileURL(corvale::test::fixture("json/two-documents.json"))},
        {"missing file", fileURL(home() / "nothing.json")},
        {"a folder", fileURL(home())},
        {"not a file URL", *sys::URL::string("https://example.invalid/data.json")},
    };
    for (const auto& c : failures) EXPECT_FALSE(JSONKit::parse(c.url).has_value()) << c.what;
}

TEST_F(JSONKitFiles, SavedValuesReadBackMemberForMember) {
    const sample::Settings settings{"Lumeno \"pro\"", 3, 0.25, {"a", "ü"}, std::nullopt};
    const fs::path path = home() / "settings.json";
    JSONKit::saveToFile(settings, fileURL(path));

    const auto read = JSONKit::parse(fileURL(path));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ((*read)["name"].asString(), settings.name);
    EXPECT_EQ((*read)["count"].asInt64(), 3);
    EXPECT_EQ((*read)["ratio"].asDouble(), 0.25);
    EXPECT_EQ((*read)["tags"][1].asString(), "ü");
    EXPECT_TRUE((*read)["note"].isNull());
    // Compares the whole document, so an extra or missing member would also fail.
    EXPECT_EQ(*read, sample::toJSON(settings));
    // Compact text, no pretty printing.
    EXPECT_EQ(contents(path).find('\n'), std::string::npos);

    // Saving again replaces the file and leaves no temporary file beside it.
    JSONKit::saveToFile(sample::Settings{"second", 1, 1, {}, "n"}, fileURL(path));
    EXPECT_EQ((*JSONKit::parse(fileURL(path)))["name"].asString(), "second");
    // settings.json should be the only regular file in the home, so a leftover temporary would
    // make the count two.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(home())) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST_F(JSONKitFiles, SavesKilledMidwayLeaveNoTemporaryBehindTheNextSave) {
    const fs::path path = home() / "large.json";
    // Temporary files for this target start with this prefix, which is how leftovers are told
    // apart from the target itself.
    const std::string prefix = sys::temporaryFilePrefix("large.json");
    auto temporaries = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(home())) {
            std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) == 0) names.insert(std::move(name));
        }
        return names;
    };
    // Each round snapshots the existing temporaries, so only one created by the new saver shows
    // that a save is in flight.
    for (int kill = 0; kill < 20; ++kill) {
        const auto before = temporaries();
        const pid_t saver = corvale::test::spawnSelf("json-saver", "CORVALE_JSON_SAVER", path.string());
        ASSERT_GT(saver, 0);
        // Killed once a save of its own is in flight.
        const bool caught = corvale::test::eventually([&] {
            for (const auto& name : temporaries())
                if (!before.count(name)) return true;
            return false;
        });
        ::kill(saver, SIGKILL);
        // The child is killed and reaped before the asserts, so a failing round does not leave it
        // running.
        int status = 0;
        ::waitpid(saver, &status, 0);
        ASSERT_TRUE(caught) << "the saver never got to save";
        // A saver that stopped on its own has hit a save error, so the signal must be what ended
        // it.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped on its own";
    }
    // The leftovers of twenty killed saves must all be gone after one ordinary save to the same
    // target.
    JSONKit::saveToFile(largeSettings("after the kills"), fileURL(path));
    EXPECT_EQ(temporaries(), std::set<std::string>{});
    const auto read = JSONKit::parse(fileURL(path));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ((*read)["name"].asString(), "after the kills");
}

TEST_F(JSONKitFiles, FailedSavesThrowAndKeepWhatWasThere) {
    // Into a folder that does not exist: the platform's write error, nothing created.
    const fs::path missing = home() / "no-such-folder" / "out.json";
    // The platform's write error comes through unchanged, with its own domain and no-such-file
    // code.
    try {
        JSONKit::saveToFile(sample::Settings{"x"}, fileURL(missing));
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const sys::Error& error) {
        EXPECT_EQ(error.domain(), sys::NSCocoaErrorDomain);
        EXPECT_EQ(error.code(), sys::NSFileNoSuchFileError);
    }
    EXPECT_FALSE(fs::exists(home() / "no-such-folder"));

    // A value JSON cannot carry: the encoder throws before the good file is touched.
    const fs::path good = writeFile("good.json", R"({"kept":true})");
    try {
        // A NaN ratio cannot be encoded as JSON, so the save fails with the invalid-value code and
        // the file keeps its old bytes.
        JSONKit::saveToFile(sample::Settings{"x", 1, std::nan("")}, fileURL(good));
        ADD_FAILURE() << "saved NaN";
    } catch (const sys::Error& error) {
        EXPECT_EQ(error.code(), sys::NSCoderInvalidValueError);
    }
    EXPECT_EQ(contents(good), R"({"kept":true})");

    // A non-file URL throws rather than doing nothing.
    EXPECT_THROW(JSONKit::saveToFile(sample::Settings{"x"}, *sys::URL::string("https://example.invalid/x.json")),
                 sys::Error);
}

TEST_F(JSONKitFiles, BundleResourcesComeFromTheMainBundleOnly) {
    const fs::path app = home() / "Tool.app";
    writeFile("Tool.app/Contents/Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>com.example.tool</string></dict></plist>)");
    writeFile("Tool.app/Contents/Resources/config.json", R"({"mode": "fast"})");
    writeFile("Tool.app/Contents/Resources/broken.json", R"({"mode": )");
    // Copies of kitonly.json inside the kit resource bundle, both at its root and in its
    // Contents/Resources, must not be found, because only the main bundle's resources are
    // searched.
    writeFile("Tool.app/Contents/Resources/CorvaleKit_CorvaleKit.bundle/Contents/Resources/kitonly.json", "{}");
    writeFile("Tool.app/Contents/Resources/CorvaleKit_CorvaleKit.bundle/kitonly.json", "{}");
    // Makes Tool.app the main bundle that parseFromBundle searches.
    sys::Bundle::overrideMainBundleForTesting(fileURL(app));

    EXPECT_EQ(JSONKit::parseFromBundle("config")->operator[]("mode").asString(), "fast");
    // A resource that is present but cannot be parsed answers no value, the same as an absent one.
    EXPECT_FALSE(JSONKit::parseFromBundle("broken").has_value());
    EXPECT_FALSE(JSONKit::parseFromBundle("absent").has_value());
    EXPECT_FALSE(JSONKit::parseFromBundle("kitonly").has_value());
}

}  // namespace
