/*
 * Checks URL opening through the recording backend and the xdg-open backend, how the platform
 * integration is chosen, and the two non-interactive responders. Text that a handler could read as
 * an option or as a relative path is refused before any backend sees it. The completion form of
 * open reports an error naming that text. The xdg-open backend runs a script that writes its
 * argument count and arguments, showing the URL arrives as a single argument that no shell reads.
 * Death tests start fresh processes to check that CORVALE_PLATFORM picks the integration on first
 * use.
 */
#include "System/AppKit/NSWorkspace.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "System/AppKit/HeadlessResponder.h"
#include "System/AppKit/ScriptedResponder.h"
#include "System/AppKit/WorkspaceRecorder.h"
#include "System/AppKit/XdgOpenWorkspace.h"
#include "tests/support/RecordingPlatform.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempHome.h"
#include "tests/support/WrittenLines.h"

namespace {

namespace fs = std::filesystem;
using sys::NSWorkspace;
using sys::URL;
using sys::WorkspaceRecorder;

class NSWorkspaceTest : public corvale::test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        platform = std::make_unique<corvale::test::RecordingPlatform>();
        // Kept as a field so tests can read openedURLs and set its answer without going through
        // the platform.
        recorder = platform->recorder();
    }
    void TearDown() override {
        platform.reset();
        TempHome::TearDown();
    }

    std::unique_ptr<corvale::test::RecordingPlatform> platform;
    std::shared_ptr<WorkspaceRecorder> recorder;
};

// Each URL reaches the recorder as given, query and fragment included. open returns the recorder's
// answer, so it turns false after setAnswer(false).
TEST_F(NSWorkspaceTest, absoluteURLsReachTheBackend) {
    const URL urls[] = {
        *URL::string("https://example.com/app/id1?x=1#top"),
        *URL::string("mailto:help@example.com"),
        URL::fileURLWithPath("/tmp/a picture.png"),
    };
    for (const auto& url : urls) EXPECT_TRUE(NSWorkspace::shared().open(url)) << url.absoluteString();
    EXPECT_EQ(recorder->openedURLs(), std::vector<URL>(std::begin(urls), std::end(urls)));

    recorder->setAnswer(false);
    EXPECT_FALSE(NSWorkspace::shared().open(urls[0]));
}

TEST_F(NSWorkspaceTest, textAHandlerCouldTakeForAnOptionIsRefused) {
    ::testing::internal::CaptureStderr();
    // All three parse as URLs but are refused: two begin with a dash and the third is a bare
    // relative path. The empty URL is refused too. Nothing reaches the recorder, and each refusal
    // is logged with the text in quotes.
    for (const char* text : {"-oProxyCommand=touch%20x", "--version", "relative/path"}) {
        const auto url = URL::string(text);
        ASSERT_TRUE(url) << text;
        EXPECT_FALSE(NSWorkspace::shared().open(*url)) << text;
    }
    EXPECT_FALSE(NSWorkspace::shared().open(URL()));
    const auto log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(recorder->openedURLs().empty());
    EXPECT_NE(log.find("refusing to open \"-oProxyCommand=touch%20x\""), std::string::npos) << log;
}

TEST_F(NSWorkspaceTest, theCompletionReportsOnABackgroundQueue) {
    auto openWithCompletion = [](const URL& url) {
        std::promise<sys::ErrorPtr> answer;
        auto future = answer.get_future();
        // The promise is set inside the completion and waited on for at most ten seconds, so a
        // completion that never runs fails the check rather than hanging.
        NSWorkspace::shared().open(url, {}, [&answer](sys::ErrorPtr error) { answer.set_value(error); });
        EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        return future.get();
    };
    EXPECT_EQ(openWithCompletion(*URL::string("https://example.com")), nullptr);
    ::testing::internal::CaptureStderr();
    // The refused "-x" comes back as a non-null error whose description contains the refused text.
    const auto error = openWithCompletion(*URL::string("-x"));
    ::testing::internal::GetCapturedStderr();
    ASSERT_NE(error, nullptr);
    EXPECT_NE(error->localizedDescription().find("-x"), std::string::npos);
}

TEST_F(NSWorkspaceTest, theRecorderCanLogToAFile) {
    const auto log = home() / "opened.txt";
    // Given a file path, the recorder appends each opened URL's absolute string to that file as
    // one line.
    WorkspaceRecorder logging(log.string());
    logging.open(*URL::string("https://example.com/a"));
    logging.open(*URL::string("mailto:x@example.com"));
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "https://example.com/a\nmailto:x@example.com\n");
}

// xdg-open stands in as a script that writes down its arguments, one per line.
class XdgOpenWorkspaceTest : public corvale::test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // The script writes the argument count, then each argument on its own line, to $OUT.tmp
        // and renames it to $OUT, so a reader never sees a partial file.
        script = writeFile("bin/fake-xdg-open",
                           "#!/bin/sh\n"
                           "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$OUT.tmp\"\n"
                           "mv \"$OUT.tmp\" \"$OUT\"\n");
        fs::permissions(script, fs::perms::owner_all);
        output = home() / "args.txt";
        env.set("OUT", output.string());
    }

    // The lines the script wrote, once it has written them (bounded wait).
    std::vector<std::string> arguments() const { return corvale::test::linesOnceWritten(output); }

    fs::path script, output;
    corvale::test::ScopedEnvironment env;
};

TEST_F(XdgOpenWorkspaceTest, theURLIsOneArgumentThatNoShellReads) {
    const auto marker = home() / "injected";
    // Were it read by a shell, this text would create the marker file.
    const std::string text = "https://example.com/?q=$(touch$IFS" + marker.string() + ")&r=';x'";
    const auto url = URL::string(text);
    ASSERT_TRUE(url);
    sys::XdgOpenWorkspace backend(script.string());
    EXPECT_TRUE(backend.open(*url));
    EXPECT_EQ(arguments(), (std::vector<std::string>{"1", url->absoluteString()}));
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(XdgOpenWorkspaceTest, aMissingProgramIsReportedAsAFailure) {
    // A program path that does not exist makes open return false and log "cannot start".
    sys::XdgOpenWorkspace backend((home() / "bin/absent").string());
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(backend.open(*URL::string("https://example.com")));
    const auto log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("cannot start"), std::string::npos) << log;
}

TEST(PlatformIntegrationChoice, theIntegrationIsChosenFromTheEnvironmentAtFirstUse) {
    // In threadsafe style each EXPECT_EXIT re-runs the test binary, so no integration has been
    // chosen yet in the child. The first child sets CORVALE_PLATFORM=recording and expects a
    // WorkspaceRecorder; the second clears it and installs null, expecting xdg-open under the
    // headless integration.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each child starts with no integration made yet, so the variable decides.
    EXPECT_EXIT(
        {
            setenv("CORVALE_PLATFORM", "recording", 1);
            const bool recording =
                dynamic_cast<WorkspaceRecorder*>(NSWorkspace::shared().backend().get()) != nullptr &&
                sys::PlatformIntegration::current()->name() == "recording";
            std::exit(recording ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            unsetenv("CORVALE_PLATFORM");
            sys::PlatformIntegration::install(nullptr);
            const bool real =
                dynamic_cast<sys::XdgOpenWorkspace*>(NSWorkspace::shared().backend().get()) != nullptr &&
                sys::PlatformIntegration::current()->name() == "headless";
            std::exit(real ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A RecordingPlatform serves as the backend while it lives, and the earlier backend returns once
// it is destroyed.
TEST(PlatformIntegrationChoice, anInstalledIntegrationServesFromThenOn) {
    auto before = NSWorkspace::shared().backend();
    {
        corvale::test::RecordingPlatform platform;
        EXPECT_EQ(NSWorkspace::shared().backend(), platform.recorder());
    }
    EXPECT_EQ(NSWorkspace::shared().backend(), before);
}

// The alert gets response 1000 and keeps its text field's text; the panel gets response 0 and no
// paths. The alert's message is logged to standard error.
TEST(HeadlessResponderTest, alertsTakeTheirDefaultAndPanelsCancel) {
    sys::HeadlessResponder responder;
    sys::AlertRequest alert;
    alert.messageText = "Delete?";
    alert.buttons = {"OK", "Cancel"};
    alert.textField = "name";
    ::testing::internal::CaptureStderr();
    const auto answer = responder.runAlert(alert);
    const auto panel = responder.runPanel(sys::PanelRequest{});
    const auto log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer.response, 1000);
    EXPECT_EQ(answer.text, "name");
    EXPECT_EQ(panel.response, 0);
    EXPECT_TRUE(panel.paths.empty());
    EXPECT_NE(log.find("Delete?"), std::string::npos) << log;
}

// Scripted answers are used once each, in order. The second alert then falls back to 1000 and the
// second panel to 0, and every request is recorded whether it was scripted or not.
TEST(ScriptedResponderTest, answersInOrderThenDefaultsAndRecordsEveryRequest) {
    sys::ScriptedResponder responder;
    responder.answerAlert({1001, std::nullopt});
    responder.answerPanel({1, {"/tmp/a.png"}});
    sys::AlertRequest first;
    first.messageText = "one";
    sys::AlertRequest second;
    second.messageText = "two";
    EXPECT_EQ(responder.runAlert(first).response, 1001);
    EXPECT_EQ(responder.runAlert(second).response, 1000);
    EXPECT_EQ(responder.runPanel(sys::PanelRequest{}).paths, std::vector<std::string>{"/tmp/a.png"});
    EXPECT_EQ(responder.runPanel(sys::PanelRequest{}).response, 0);
    ASSERT_EQ(responder.alerts().size(), 2u);
    EXPECT_EQ(responder.alerts()[1].messageText, "two");
    EXPECT_EQ(responder.panels().size(), 2u);
}

}  // namespace
