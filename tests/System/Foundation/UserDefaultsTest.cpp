/*
 * Tests UserDefaults, a per-domain property-list settings store kept in a file under the home's
 * Containers folder. The tests cover where the file lives and its permissions, typed reads and
 * conversions, registered defaults, saving with and without synchronize, and merging of writers
 * across instances, threads and processes. They also cover recovery from corrupt or unwritable
 * files, refusal of bad values and suite names, observers, and the resettable standard instance.
 * Multi-process cases run this same executable again as a writer. runAsWriterIfAsked runs during
 * static initialization, so a child started with CORVALE_DEFAULTS_WRITER set does its writes and
 * exits before gtest runs any test.
 */
#include "System/Foundation/UserDefaults.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "System/Foundation/Bundle.h"
#include "System/Foundation/Container.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/ProcessInfo.h"
#include "tests/support/Eventually.h"
#include "tests/support/SelfProcess.h"
#include "tests/support/TempHome.h"

using sys::PlistArray;
using sys::PlistDictionary;
using sys::PropertyList;
using sys::URL;
using sys::UserDefaults;

namespace {

// When started as a writer (see spawnWriter), this executable writes its keys and exits
// before any test runs: "suite|prefix|count|keyToRemove".
int runAsWriterIfAsked() {
    const char* job = std::getenv("CORVALE_DEFAULTS_WRITER");
    // Without the variable this is an ordinary test run, and nothing else happens here.
    if (!job) return 0;
    std::vector<std::string> parts;
    std::string text = job;
    // The job is split on '|' and empty fields are kept. For example, "s|a|40|" gives four parts,
    // the last one empty. When find returns npos, substr takes the rest of the text.
    for (std::size_t start = 0;;) {
        auto bar = text.find('|', start);
        parts.push_back(text.substr(start, bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    {
        UserDefaults defaults(parts.at(0));
        int count = std::stoi(parts.at(2));
        for (int i = 0; i < count; ++i) {
            defaults.setInteger(i, parts.at(1) + std::to_string(i));
            defaults.synchronize();  // one locked merge per key: many chances to collide
        }
        // The removal comes after the key writes, so a removal made by one process must also
        // survive the merges done by the others.
        if (parts.size() > 3 && !parts[3].empty()) defaults.removeObjectForKey(parts[3]);
    }
    // _Exit skips static destructors and exit handlers. The scope above has already destroyed
    // defaults, and, as valuesSurviveTheInstanceWithoutSynchronize shows, destruction keeps
    // pending changes.
    std::_Exit(0);
}
// A namespace-scope initializer runs before main, so a writer child finishes its job before the
// test runner starts.
const int writerExit = runAsWriterIfAsked();

pid_t spawnWriter(const std::string& job) {
    return corvale::test::spawnSelf("defaults-writer", "CORVALE_DEFAULTS_WRITER", job);
}

using corvale::test::waitForExit;

using corvale::test::eventually;

class UserDefaultsTest : public corvale::test::TempHome {
protected:
    static constexpr const char* kSuite = "com.example.Suite";

    // This is the expected path of a domain's file, built independently so that tests can compare
    // it with what fileURL reports.
    std::filesystem::path storeFile(const std::string& domain = kSuite) const {
        return home() / ".local/share/Containers" / domain / "Data/Library/Preferences" /
               (domain + ".plist");
    }
    // A root that is not a dictionary reads as empty, so after a recovery tests can compare the
    // file against an empty dictionary.
    PlistDictionary onDisk(const std::string& domain = kSuite) const {
        auto list =
            PropertyList::contentsOf(URL::fileURLWithPath(storeFile(domain).string(), false));
        return list.asDictionary().value_or(PlistDictionary{});
    }
    // Files set aside as corrupt carry .corrupt- in their names, and only their names are
    // returned.
    std::vector<std::string> asideFiles(const std::string& domain = kSuite) const {
        std::vector<std::string> names;
        for (const auto& entry :
             std::filesystem::directory_iterator(storeFile(domain).parent_path())) {
            auto name = entry.path().filename().string();
            if (name.find(".corrupt-") != std::string::npos) names.push_back(name);
        }
        return names;
    }
};

// Masking with perms::all drops the file-type bits, so the check requires exactly owner read and
// write, nothing else.
TEST_F(UserDefaultsTest, livesInTheDomainsContainer) {
    UserDefaults defaults(kSuite);
    EXPECT_EQ(defaults.domain(), kSuite);
    EXPECT_EQ(defaults.fileURL().path(), storeFile().string());
    defaults.setString("v", "k");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(onDisk().at("k"), PropertyList("v"));
    EXPECT_EQ(std::filesystem::status(storeFile()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// A program that only reads settings (the quick actions' tool reading the preferred languages)
// leaves nothing in the home; the first write makes the domain's folder, for its owner only.
TEST_F(UserDefaultsTest, readingLeavesNoTraceAndTheFirstWriteMakesTheFolder) {
    // Reads, and a synchronize with nothing pending, must create nothing, not even the Containers
    // folder. After the first write, each folder from Preferences up to Containers must be
    // owner-only (0700).
    const auto containers = home() / ".local/share/Containers";
    UserDefaults defaults(kSuite);
    EXPECT_FALSE(defaults.objectForKey("k"));
    EXPECT_FALSE(defaults.arrayForKey("AppleLanguages"));
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_FALSE(std::filesystem::exists(containers));

    defaults.setString("v", "k");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(onDisk().at("k"), PropertyList("v"));
    for (auto folder = storeFile().parent_path(); folder != home() / ".local/share"; folder = folder.parent_path()) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
    }
}

// Strings parse a leading number after blanks and ignore trailing text, so " 12.7abc" gives 12 and
// 12.7. An out-of-range number clamps to INT64_MAX for integers. Reals truncate toward zero, so
// -0.5 gives integer 0 yet is true because it is nonzero. YES and true are true with integer value
// 0. Numbers and bools read as decimal strings. Data and arrays convert to nothing.
TEST_F(UserDefaultsTest, typedReadsConvertLikeThePlatform) {
    struct Case {
        const char* name;
        std::optional<PropertyList> value;
        std::int64_t integer;
        bool boolean;
        double real;
        std::optional<std::string> text;
    } cases[] = {
        {"missing", std::nullopt, 0, false, 0, std::nullopt},
        {"string 12", PropertyList("12"), 12, true, 12, "12"},
        {"string 12.7abc", PropertyList(" 12.7abc"), 12, true, 12.7, " 12.7abc"},
        {"string -3", PropertyList("-3"), -3, true, -3, "-3"},
        {"string YES", PropertyList("YES"), 0, true, 0, "YES"},
        {"string true", PropertyList("true"), 0, true, 0, "true"},
        {"string no", PropertyList("no"), 0, false, 0, "no"},
        {"string 000", PropertyList("000"), 0, false, 0, "000"},
        {"string huge", PropertyList("99999999999999999999"), INT64_MAX, true, 1e20,
         "99999999999999999999"},
        {"integer 0", PropertyList(0), 0, false, 0, "0"},
        {"integer 42", PropertyList(42), 42, true, 42, "42"},
        {"real 2.5", PropertyList(2.5), 2, true, 2.5, "2.5"},
        {"real -0.5", PropertyList(-0.5), 0, true, -0.5, "-0.5"},
        {"bool true", PropertyList(true), 1, true, 1, "1"},
        {"bool false", PropertyList(false), 0, false, 0, "0"},
        {"data", PropertyList(sys::Data::fromString("12")), 0, false, 0, std::nullopt},
        {"array", PropertyList(PlistArray{1}), 0, false, 0, std::nullopt},
    };
    UserDefaults defaults(kSuite);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.value)
            defaults.setObject(*c.value, "key");
        else
            defaults.removeObjectForKey("key");
        // Every typed getter is checked after each row's set. objectForKey must give back exactly
        // the stored value, or nothing for the removed key.
        EXPECT_EQ(defaults.integerForKey("key"), c.integer);
        EXPECT_EQ(defaults.boolForKey("key"), c.boolean);
        EXPECT_DOUBLE_EQ(defaults.doubleForKey("key"), c.real);
        EXPECT_EQ(defaults.stringForKey("key"), c.text);
        EXPECT_EQ(defaults.objectForKey("key"), c.value);
    }
}

// Typed getters answer only for a matching kind. stringArrayForKey needs every element to be a
// string, so a mixed array is reachable only through arrayForKey. Reading through a fresh instance
// checks the round trip through the file, including the date's half second.
TEST_F(UserDefaultsTest, structuredValuesKeepTheirKind) {
    UserDefaults defaults(kSuite);
    auto when = sys::Date::fromTimeIntervalSinceReferenceDate(700000000.5);
    defaults.setDate(when, "date");
    defaults.setData(sys::Data::fromString("bytes"), "data");
    defaults.setObject(PlistArray{"a", "b"}, "strings");
    defaults.setObject(PlistArray{"a", 1}, "mixed");
    defaults.setObject(PlistDictionary{{"x", 1}}, "dict");
    ASSERT_TRUE(defaults.synchronize());

    UserDefaults reread(kSuite);
    EXPECT_EQ(reread.dateForKey("date"), when);
    EXPECT_EQ(reread.dataForKey("data"), sys::Data::fromString("bytes"));
    EXPECT_EQ(reread.stringArrayForKey("strings"), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(reread.stringArrayForKey("mixed").has_value());
    EXPECT_EQ(reread.arrayForKey("mixed"), (PlistArray{"a", 1}));
    EXPECT_EQ(reread.dictionaryForKey("dict"), (PlistDictionary{{"x", 1}}));
    EXPECT_FALSE(reread.dictionaryForKey("strings").has_value());
    EXPECT_FALSE(reread.dateForKey("data").has_value());
    EXPECT_FALSE(reread.dataForKey("date").has_value());
}

// A file URL is stored as its plain path, so stringForKey returns the path. A web URL is stored as
// its text. urlForKey expands a leading tilde against the home directory and gives nothing for
// plain words, a relative path or an empty string. Setting nullopt removes the key.
TEST_F(UserDefaultsTest, urlsAreStoredAsPathsOrTextAndReadBack) {
    UserDefaults defaults(kSuite);
    auto file = URL::fileURLWithPath("/srv/photos/a b.png", false);
    auto web = *URL::string("https://example.com/feed.xml?x=1");
    defaults.setURL(file, "file");
    defaults.setURL(web, "web");
    EXPECT_EQ(defaults.stringForKey("file"), "/srv/photos/a b.png");
    EXPECT_EQ(defaults.urlForKey("file"), file);
    EXPECT_EQ(defaults.urlForKey("web"), web);

    defaults.setString("~/Pictures", "tilde");
    EXPECT_EQ(defaults.urlForKey("tilde")->path(), sys::NSHomeDirectory() + "/Pictures");
    for (const char* notAURL : {"plain words", "relative/path", ""}) {
        SCOPED_TRACE(notAURL);
        defaults.setString(notAURL, "other");
        EXPECT_FALSE(defaults.urlForKey("other").has_value());
    }
    defaults.setURL(std::nullopt, "file");
    EXPECT_FALSE(defaults.objectForKey("file").has_value());
}

// A later registerDefaults replaces earlier values for the same keys. A registered value answers
// only while no stored value exists, and it answers again after removal. Registrations live in the
// instance alone: the file and persistentDomain hold only stored keys, dictionaryRepresentation
// lays stored values over registered ones, and a new instance sees no registrations.
TEST_F(UserDefaultsTest, registeredDefaultsAnswerUntilAValueIsStored) {
    UserDefaults defaults(kSuite);
    defaults.registerDefaults({{"count", 5}, {"flag", true}, {"name", "first"}});
    defaults.registerDefaults({{"name", "second"}});
    EXPECT_EQ(defaults.integerForKey("count"), 5);
    EXPECT_TRUE(defaults.boolForKey("flag"));
    EXPECT_EQ(defaults.stringForKey("name"), "second");

    defaults.setInteger(9, "count");
    EXPECT_EQ(defaults.integerForKey("count"), 9);
    defaults.removeObjectForKey("count");
    EXPECT_EQ(defaults.integerForKey("count"), 5);

    defaults.setBool(false, "flag");
    ASSERT_TRUE(defaults.synchronize());
    // Registered values stay in memory; only the stored one reaches the file.
    EXPECT_EQ(onDisk(), (PlistDictionary{{"flag", false}}));
    EXPECT_EQ(defaults.persistentDomain(), (PlistDictionary{{"flag", false}}));
    EXPECT_EQ(defaults.dictionaryRepresentation(),
              (PlistDictionary{{"count", 5}, {"flag", false}, {"name", "second"}}));
    EXPECT_FALSE(UserDefaults(kSuite).objectForKey("count").has_value());
}

// Pending changes, including a removal, are kept when the instance is destroyed without a
// synchronize call.
TEST_F(UserDefaultsTest, valuesSurviveTheInstanceWithoutSynchronize) {
    {
        UserDefaults defaults(kSuite);
        defaults.setInteger(3, "launches");
        defaults.setString("x", "gone");
        defaults.removeObjectForKey("gone");
    }
    UserDefaults later(kSuite);
    EXPECT_EQ(later.integerForKey("launches"), 3);
    EXPECT_FALSE(later.objectForKey("gone").has_value());
}

// With no synchronize call the change is still written in the background, so the test polls until
// the file holds it.
TEST_F(UserDefaultsTest, changesReachTheFileUnasked) {
    UserDefaults defaults(kSuite);
    defaults.setInteger(1, "early");
    EXPECT_TRUE(eventually(
        [&] { return std::filesystem::exists(storeFile()) && onDisk().count("early") == 1; }));
}

// A reader picks up another instance's synchronized change on its next read. Merging is per key:
// each instance keeps its own keys, and for a key both changed, the one synchronized later wins,
// here the reader.
TEST_F(UserDefaultsTest, aReaderSeesAnotherWritersCommittedChanges) {
    UserDefaults writer(kSuite);
    UserDefaults reader(kSuite);
    EXPECT_FALSE(reader.objectForKey("k").has_value());
    writer.setInteger(1, "k");
    ASSERT_TRUE(writer.synchronize());
    EXPECT_EQ(reader.integerForKey("k"), 1);
    writer.removeObjectForKey("k");
    ASSERT_TRUE(writer.synchronize());
    EXPECT_FALSE(reader.objectForKey("k").has_value());

    // Each writer's keys survive the other's writes; a key both set ends as the later write.
    reader.setString("reader", "mine");
    writer.setString("writer", "theirs");
    writer.setString("writer", "both");
    ASSERT_TRUE(writer.synchronize());
    reader.setString("reader", "both");
    ASSERT_TRUE(reader.synchronize());
    EXPECT_EQ(onDisk(),
              (PlistDictionary{{"mine", "reader"}, {"theirs", "writer"}, {"both", "reader"}}));
    EXPECT_EQ(writer.stringForKey("mine"), "reader");
    EXPECT_EQ(writer.stringForKey("both"), "reader");
}

// Three child processes each write 40 keys with a synchronize per key, while the parent does the
// same with prefix p, giving 4 × 40 = 160 keys. Child a also removes the doomed key the parent
// stored first. A lost update in any interleaving would show up as a missing or wrong key, or as
// doomed surviving.
TEST_F(UserDefaultsTest, processesWritingAtOnceLoseNoKey) {
    UserDefaults parent(kSuite);
    parent.setString("present", "doomed");
    ASSERT_TRUE(parent.synchronize());

    constexpr int kPerProcess = 40;
    std::vector<pid_t> children;
    for (const char* prefix : {"a", "b", "c"}) {
        // Child a gets the job "com.example.Suite|a|40|doomed". Children b and c get an empty
        // removal field.
        pid_t pid =
            spawnWriter(std::string(kSuite) + "|" + prefix + "|" + std::to_string(kPerProcess) +
                        "|" + (prefix[0] == 'a' ? "doomed" : ""));
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    for (int i = 0; i < kPerProcess; ++i) {
        parent.setInteger(i, "p" + std::to_string(i));
        parent.synchronize();
    }
    // Each child gets up to 120 seconds, since every key costs a locked merge.
    for (pid_t pid : children) EXPECT_TRUE(waitForExit(pid, std::chrono::seconds(120)));

    UserDefaults check(kSuite);
    auto all = check.persistentDomain();
    EXPECT_EQ(all.size(), 4u * kPerProcess);
    for (const char* prefix : {"a", "b", "c", "p"})
        for (int i = 0; i < kPerProcess; ++i)
            EXPECT_EQ(check.integerForKey(prefix + std::to_string(i)), i) << prefix << i;
    EXPECT_FALSE(check.objectForKey("doomed").has_value());
    // The parent picks up what the children wrote without being told.
    EXPECT_EQ(parent.integerForKey("c39"), 39);
}

// Eight threads share one instance, each writing 150 distinct keys and reading each back at once.
// Each thread synchronizes at i = 0, 50 and 100. After the final synchronize the file must hold 8
// × 150 = 1200 keys.
TEST_F(UserDefaultsTest, threadsSharingAnInstanceLoseNothing) {
    UserDefaults defaults(kSuite);
    constexpr int kThreads = 8, kKeys = 150;
    std::vector<std::thread> threads;
    std::atomic<int> misreads{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kKeys; ++i) {
                std::string key = "t" + std::to_string(t) + "-" + std::to_string(i);
                defaults.setInteger(i, key);
                if (defaults.integerForKey(key) != i) ++misreads;
                if (i % 50 == 0) defaults.synchronize();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(misreads.load(), 0);
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(onDisk().size(), static_cast<std::size_t>(kThreads * kKeys));
}

// A file that does not parse is renamed aside with .corrupt- in its name, and a fresh empty store
// takes its place so later writes succeed. The aside copy must keep the original bytes.
TEST_F(UserDefaultsTest, aCorruptFileIsKeptAsideAndANewOneBegun) {
    writeFile(std::filesystem::relative(storeFile(), home()).string(), "not a property list");
    testing::internal::CaptureStderr();
    UserDefaults defaults(kSuite);
    EXPECT_FALSE(defaults.objectForKey("anything").has_value());
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("kept it as"), std::string::npos) << errors;
    // Exactly one newline means the corruption is reported in a single line, not once per read.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;

    auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    std::ifstream in(storeFile().parent_path() / aside[0]);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a property list");
    EXPECT_EQ(onDisk(), PlistDictionary{});

    defaults.setInteger(2, "after");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(onDisk(), (PlistDictionary{{"after", 2}}));
}

// Corruption written after the store was loaded is noticed at the next read, which finds nothing
// for the old key and sets the file aside. The next write starts from an empty store, so before is
// not carried over.
TEST_F(UserDefaultsTest, aFileCorruptedWhileInUseIsRecoveredAtTheNextRead) {
    UserDefaults defaults(kSuite);
    defaults.setInteger(1, "before");
    ASSERT_TRUE(defaults.synchronize());
    writeFile(std::filesystem::relative(storeFile(), home()).string(), "bplist00\x01\x02");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(defaults.objectForKey("before").has_value());
    defaults.setInteger(2, "after");
    EXPECT_TRUE(defaults.synchronize());
    // The captured error output is only drained here; its text is not checked.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(asideFiles().size(), 1u);
    EXPECT_EQ(onDisk(), (PlistDictionary{{"after", 2}}));
}

// A plain file in place of the Preferences folder makes every save fail. Each synchronize returns
// false and reports "cannot save", while the value stays readable and pending in memory. Once the
// file is removed, the next synchronize writes it.
TEST_F(UserDefaultsTest, anUnwritableStoreKeepsChangesPendingUntilItCanBeWritten) {
    UserDefaults defaults(kSuite);
    auto preferences = storeFile().parent_path();
    std::filesystem::remove_all(preferences);
    writeFile(std::filesystem::relative(preferences, home()).string(), "a file in the way");

    testing::internal::CaptureStderr();
    defaults.setInteger(7, "kept");
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_FALSE(defaults.synchronize());
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("cannot save"), std::string::npos) << errors;
    EXPECT_EQ(defaults.integerForKey("kept"), 7);

    std::filesystem::remove(preferences);
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(onDisk().at("kept"), PropertyList(7));
}

// Values the file cannot hold throw at the set and leave the earlier value in place: an array with
// a null element, the distant-future date, and a key containing a zero byte. A null value on its
// own is accepted and removes the key.
TEST_F(UserDefaultsTest, valuesTheFileCannotHoldAreRefusedAtOnce) {
    UserDefaults defaults(kSuite);
    defaults.setInteger(1, "k");
    EXPECT_THROW(defaults.setObject(PlistArray{1, PropertyList()}, "k"), sys::Error);
    EXPECT_THROW(defaults.setDate(sys::Date::distantFuture(), "k"), sys::Error);
    // The length 3 keeps the zero byte inside the key string.
    EXPECT_THROW(defaults.setInteger(2, std::string("k\0x", 3)), sys::Error);
    EXPECT_EQ(defaults.integerForKey("k"), 1);
    defaults.setObject(PropertyList(), "k");  // null removes
    EXPECT_FALSE(defaults.objectForKey("k").has_value());
    EXPECT_TRUE(defaults.synchronize());
}

// The suite name becomes a folder and file name. Names containing a slash, and the names . and ..,
// are refused with the invalid-file-name code.
TEST_F(UserDefaultsTest, suiteNamesMustBeFileNames) {
    for (const char* name : {"a/b", ".", "..", "../escape"}) {
        SCOPED_TRACE(name);
        try {
            UserDefaults defaults(name);
            FAIL() << "expected an error";
        } catch (const sys::Error& e) {
            EXPECT_EQ(e.code(), sys::NSFileWriteInvalidFileNameError);
        }
    }
}

// The observer fires once for each local change, registration included, which makes three here. A
// read that brings in another writer's value fires it too. After removeObserver nothing fires.
TEST_F(UserDefaultsTest, observersHearChangesUntilRemoved) {
    UserDefaults defaults(kSuite);
    UserDefaults other(kSuite);
    int calls = 0;
    auto token = defaults.addObserver([&] { ++calls; });
    defaults.setInteger(1, "a");
    defaults.removeObjectForKey("a");
    defaults.registerDefaults({{"b", 2}});
    EXPECT_EQ(calls, 3);
    defaults.synchronize();
    other.setInteger(5, "from-other");
    other.synchronize();
    calls = 0;
    EXPECT_EQ(defaults.integerForKey("from-other"), 5);
    EXPECT_EQ(calls, 1);  // the read that brought another writer's value
    defaults.removeObserver(token);
    defaults.setInteger(2, "a");
    EXPECT_EQ(calls, 1);
}

// Each test starts and ends with a reset standard instance. TearDown also points the main bundle
// back at the executable's folder, so one test's bundle override cannot reach the next.
class StandardUserDefaultsTest : public UserDefaultsTest {
protected:
    void SetUp() override {
        UserDefaultsTest::SetUp();
        sys::UserDefaults::resetStandardUserDefaults();
    }
    void TearDown() override {
        // Back to the executable's own folder, as at start.
        auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        sys::Bundle::overrideMainBundleForTesting(URL::fileURLWithPath(folder.string(), true));
        UserDefaults::resetStandardUserDefaults();
        UserDefaultsTest::TearDown();
    }
};

// With a plain folder as the main bundle, the standard domain is the process name. With the sample
// app bundle it is that bundle's identifier. A reset follows each override because the standard
// instance keeps its domain until then.
TEST_F(StandardUserDefaultsTest, theStandardDomainIsTheBundleIdentifierElseTheProcessName) {
    std::filesystem::create_directories(home() / "plain");
    sys::Bundle::overrideMainBundleForTesting(
        URL::fileURLWithPath((home() / "plain").string(), true));
    UserDefaults::resetStandardUserDefaults();
    auto processName = sys::ProcessInfo::processInfo().processName();
    EXPECT_EQ(UserDefaults::standard().domain(), processName);
    EXPECT_EQ(UserDefaults::standard().fileURL().path(), storeFile(processName).string());

    sys::Bundle::overrideMainBundleForTesting(
        URL::fileURLWithPath(corvale::test::fixture("Foundation/Sample.app").string(), true));
    UserDefaults::resetStandardUserDefaults();
    UserDefaults& standard = UserDefaults::standard();
    EXPECT_EQ(standard.domain(), "com.example.Sample");
    standard.setInteger(1, "corvale_startup");
    ASSERT_TRUE(standard.synchronize());
    EXPECT_EQ(onDisk("com.example.Sample").at("corvale_startup"), PropertyList(1));
}

// resetStandardUserDefaults keeps the same object but drops its registrations and works out its
// location again from the environment. With XDG_DATA_HOME moved, the file lies under the new
// folder, and the stored value is not found there.
TEST_F(StandardUserDefaultsTest, resetForgetsRegistrationsAndFollowsANewHome) {
    UserDefaults& standard = UserDefaults::standard();
    standard.registerDefaults({{"r", 1}});
    standard.setInteger(4, "stored");
    auto firstFile = standard.fileURL().path();

    ::setenv("XDG_DATA_HOME", (home() / "elsewhere").c_str(), 1);
    UserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(&UserDefaults::standard(), &standard);  // references stay valid
    EXPECT_EQ(standard.integerForKey("r"), 0);
    EXPECT_EQ(standard.integerForKey("stored"), 0);
    EXPECT_NE(standard.fileURL().path(), firstFile);
    EXPECT_EQ(standard.fileURL().path().rfind((home() / "elsewhere").string(), 0), 0u);
    // What was set before the reset was written to the old place.
    auto old = PropertyList::contentsOf(URL::fileURLWithPath(firstFile, false));
    EXPECT_EQ(*old.find("stored"), PropertyList(4));
}

}  // namespace
