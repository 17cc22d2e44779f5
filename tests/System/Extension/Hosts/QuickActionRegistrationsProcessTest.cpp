/*
 * Runs several copies of this test executable at once, each turning its own numbered quick action
 * on and off with every file manager host, then checks that every action ended up installed
 * exactly once everywhere. Worker mode is chosen during static initialization from an environment
 * variable, so a spawned copy does its job and exits before Google Test starts. The only state the
 * processes share is the temporary home's files, above all the single Thunar actions file that
 * every install and removal merges into.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "System/Extension/Hosts/FileManagerHosts.h"
#include "System/Extension/Hosts/QuickActionRegistrations.h"
#include "System/Extension/Hosts/ThunarHost.h"
#include "System/Foundation/FileSupport.h"
#include "tests/System/Extension/Hosts/HostsFixture.h"
#include "tests/support/SelfProcess.h"

namespace {

namespace fs = std::filesystem;

// Only the number varies, so the registrations of each worker can be told apart in shared files.
// For example, 2 gives identifier "com.example.Action2" and title "Copy 2", which also becomes the
// Nautilus script's file name.
sys::QuickAction numberedAction(int number) {
    return {"com.example.Action" + std::to_string(number), "Copy " + std::to_string(number), "/bin/true", {"image/*"}, {}, {}};
}

// When started as a worker, this executable turns action N on and off with every file
// manager, `rounds` times, leaves it on and exits before any test runs: "N|rounds".
int runAsWorkerIfAsked() {
    const char* job = std::getenv("CORVALE_HOSTS_WORKER");
    if (!job) return 0;
    const std::string text = job;
    // The job text is split at '|'. For example, "3|6" gives action 3 and six rounds. Without a
    // '|', find gives npos, so both parts parse the whole text.
    const auto action = numberedAction(std::stoi(text.substr(0, text.find('|'))));
    const int rounds = std::stoi(text.substr(text.find('|') + 1));
    try {
        // The loop runs rounds + 1 installs but only rounds removals. With 6 that is seven
        // installs and six removals, and the break after the last install leaves the action on.
        for (int round = 0; round <= rounds; ++round) {
            for (const auto& host : sys::FileManagerHosts::all()) sys::QuickActionRegistrations::install(action, *host);
            if (round == rounds) break;
            for (const auto& host : sys::FileManagerHosts::all()) sys::QuickActionRegistrations::remove(action, *host);
        }
    } catch (const std::exception& error) {
        // std::_Exit skips static destructors and atexit handlers, so a worker never reaches main
        // or the test runner. Status 1 with the message on stderr marks a failed switch.
        std::fprintf(stderr, "worker: %s\n", error.what());
        std::_Exit(1);
    }
    std::_Exit(0);
}
// Runs before main. In an ordinary test run the variable is unset, the call returns 0 and the
// value is not used.
const int workerExit = runAsWorkerIfAsked();

using corvale::test::waitForExit;

using QuickActionRegistrationsProcessTest = corvale::test::HostsFixture;

// Processes that turn quick actions on and off at once, all of them merging into the one
// Thunar file, lose no registration and leave nothing behind that was taken away.
TEST_F(QuickActionRegistrationsProcessTest, ProcessesTurningSwitchesAtOnceLoseNothing) {
    // The user's own action is written before any worker starts. The final check compares the
    // whole file with this text, byte for byte.
    const std::string users = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action>\n\t<name>Mine</name>\n"
                              "\t<unique-id>1-1</unique-id>\n\t<command>mine %f</command>\n</action>\n</actions>\n";
    writeFile(".config/Thunar/uca.xml", users);
    constexpr int kWorkers = 4;
    std::vector<pid_t> workers;
    for (int i = 0; i < kWorkers; ++i) {
        // Each worker gets a distinct number from 0 to 3, and six rounds.
        const pid_t pid = corvale::test::spawnSelf("hosts-worker", "CORVALE_HOSTS_WORKER", std::to_string(i) + "|6");
        ASSERT_GT(pid, 0);
        workers.push_back(pid);
    }
    for (pid_t pid : workers) EXPECT_TRUE(waitForExit(pid, std::chrono::seconds(120)));

    const auto thunar = read(sys::ThunarHost::actionsFile());
    for (int i = 0; i < kWorkers; ++i) {
        SCOPED_TRACE(i);
        const auto action = numberedAction(i);
        for (const auto& host : sys::FileManagerHosts::all())
            EXPECT_TRUE(sys::QuickActionRegistrations::isInstalled(action, *host)) << host->identifier();
        EXPECT_TRUE(fs::exists(fs::path(sys::xdgDataHome()) / "nautilus/scripts" / action.title));
        const auto id = sys::ThunarHost::entryId(action);
        // Equal first and last positions mean the entry id occurs exactly once. Concurrent merges
        // must neither drop it nor duplicate it.
        EXPECT_NE(thunar.find(id), std::string::npos);
        EXPECT_EQ(thunar.find(id), thunar.rfind(id));
    }

    // Removal happens in this process. It must give back the user's Thunar file unchanged and
    // leave the Nautilus and Nemo folders empty.
    for (int i = 0; i < kWorkers; ++i)
        for (const auto& host : sys::FileManagerHosts::all())
            sys::QuickActionRegistrations::remove(numberedAction(i), *host);
    EXPECT_EQ(read(sys::ThunarHost::actionsFile()), users);
    EXPECT_TRUE(fs::is_empty(fs::path(sys::xdgDataHome()) / "nautilus/scripts"));
    EXPECT_TRUE(fs::is_empty(fs::path(sys::xdgDataHome()) / "nemo/actions"));
}

}  // namespace
