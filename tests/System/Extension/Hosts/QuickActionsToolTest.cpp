/*
 * Drives the corvale-quick-actions command-line tool against the fixture's plug-ins folder through
 * a list of commands. The cases run in order and share the temporary home, so each row's expected
 * exit status, output, error text and Nemo file state follow from the rows before it. In the
 * table, 0 is success, 1 a failed switch or unknown action, and 2 a usage error.
 */
#include <gtest/gtest.h>

#include "System/Foundation/FileSupport.h"
#include "tests/System/Extension/Hosts/HostsFixture.h"
#include "tests/support/RunProcess.h"

namespace {

namespace fs = std::filesystem;

using QuickActionsToolTest = corvale::test::HostsFixture;

const std::string kTool = std::string(CORVALE_BUILD_DIR) + "/System/Extension/Hosts/Tools/corvale-quick-actions";

TEST_F(QuickActionsToolTest, CommandsTheirAnswersAndWhatTheyLeave) {
    // This marker makes Nemo count as a found file manager.
    writeFile("system-data/nemo/x", "");
    writeFile(".config/Thunar/uca.xml", "<actions>");  // malformed: turning Thunar on fails
    const auto nemo = fs::path(sys::xdgDataHome()) / "nemo/actions/com.example.Stub.nemo_action";
    struct Case {
        std::string label;
        std::vector<std::string> arguments;
        int status;
        std::string inOut, inErr;
        bool nemoOn;
    };
    const Case cases[] = {
        {"list", {"list"}, 0, "  Copy Images\n    [off] Nemo (nemo)\n", "", false},
        {"on for one manager", {"on", "nemo"}, 0, "", "", true},
        {"listed as on", {"list"}, 0, "[on] Nemo (nemo)", "", true},
        {"a failing switch", {"on", "thunar"}, 1, "", "could not be added to Thunar", true},
        {"an unknown manager", {"on", "finder"}, 2, "", "no file manager named \"finder\"", true},
        {"an unknown action", {"off", "all", "com.example.Other"}, 1, "", "no quick action \"com.example.Other\"", true},
        {"off for all", {"off", "all", "com.example.Stub"}, 0, "", "", false},
        {"no command", {}, 2, "", "usage:", false},
        {"help", {"--help"}, 0, "usage:", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Every run names the fixture's plug-ins folder explicitly, before the case's own
        // arguments.
        std::vector<std::string> argv{kTool, "--plug-ins", plugIns_};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        auto run = corvale::test::runProcess(argv);
        EXPECT_EQ(run.status, c.status) << run.err;
        // find("") returns 0, so a row with empty expected text checks nothing on that stream.
        EXPECT_NE(run.out.find(c.inOut), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.inErr), std::string::npos) << run.err;
        EXPECT_EQ(fs::exists(nemo), c.nemoOn);
    }
    // The failed "on thunar" and the later "off all" must both leave the malformed file untouched.
    EXPECT_EQ(read(home() / ".config/Thunar/uca.xml"), "<actions>");
}

}  // namespace
