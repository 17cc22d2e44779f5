/*
 * Tests the update view model against a loopback HTTPS server that stands in for the update host.
 * Each test writes a main bundle whose Info entries name that server as LumenoUpdateHost and
 * switch automatic checks on or off, then builds a KSparkleViewModel and watches its updater
 * controller: the feed URL, whether a session is in progress, canCheckForUpdates, the fixture
 * responder's alerts and the paths the server recorded. The server answers every request with one
 * item of version 1, equal to the bundle's CFBundleVersion, so a finished check ends in the
 * up-to-date alert. Alerts and requests are read only after settle() has let the session finish.
 */
#include "Lumeno/KSparkleViewModel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Lumeno/KSparkleViewModelHelper.h"
#include "Lumeno/LogMan.h"
#include "System/Dispatch/RunLoop.h"
#include "System/Updater/SUAppcast.h"
#include "tests/System/AppKit/AppKitFixture.h"
#include "tests/support/LoopbackHTTPServer.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestBundle.h"
#include "tests/support/TestCertificateAuthority.h"

using corvale::test::LoopbackHTTPServer;
using lumeno::KSparkleViewModel;
using lumeno::KSparkleViewModelHelper;
using namespace std::chrono_literals;

namespace {

// Builds the Info entries: the bundle identifier, name, version 1 (short 1.0), a SUFeedURL on
// another host, the given LumenoUpdateHost and SUEnableAutomaticChecks as true or false. The host
// is pasted in unescaped, so values with "?" or "@" reach the code under test exactly as written.
std::string info(const std::string& host, bool automaticChecks) {
    return corvale::test::bundleIdentifierEntry("com.torvane.Lumeno") +
           "<key>CFBundleName</key><string>Lumeno</string><key>CFBundleVersion</key><string>1</string>"
           "<key>CFBundleShortVersionString</key><string>1.0</string>"
           "<key>SUFeedURL</key><string>https://elsewhere.invalid/feed.xml</string>"
           "<key>LumenoUpdateHost</key><string>" + host + "</string><key>SUEnableAutomaticChecks</key>" +
           (automaticChecks ? "<true/>" : "<false/>");
}

// The messages the log manager wrote to standard output while `body` ran.
std::vector<std::string> loggedWhile(const std::function<void()>& body) {
    // Capture starts before `body` so every line logged during it is caught, and the flush waits
    // up to ten seconds for queued lines to reach standard output before the capture is read; a
    // flush that times out fails the test, but what was captured is still parsed.
    testing::internal::CaptureStdout();
    body();
    EXPECT_TRUE(lumeno::LogMan::shared().flush(std::chrono::seconds(10)));
    std::istringstream in(testing::internal::GetCapturedStdout());
    std::vector<std::string> messages;
    for (std::string line; std::getline(in, line);) {
        // Only main-thread Info lines count; 15 is the length of " <Main> [Info] ", so "01-02
        // 03:04:05 <Main> [Info] sparkle init" yields "sparkle init".
        const auto tag = line.find(" <Main> [Info] ");
        if (tag != std::string::npos) messages.push_back(line.substr(tag + 15));
    }
    return messages;
}

// Lumeno's bundle naming a loopback HTTPS server (trusted through the updater's setting)
// that serves the release feed, with nothing newer than the installed version.
class KSparkleViewModelTest : public corvale::test::AppKitFixture {
protected:
    // The authority's certificate is written into the test home and named in the updater's trust
    // setting, so the server's certificate, issued by that authority, is accepted. The request
    // handler and requested() share requested_, so both take lock_.
    void SetUp() override {
        AppKitFixture::SetUp();
        authority_.writeCertificate(home() / "authority.pem");
        environment_.set("CORVALE_UPDATER_TRUSTED_CERTIFICATES", (home() / "authority.pem").string());
        server_ = std::make_unique<LoopbackHTTPServer>([this](const LoopbackHTTPServer::Request& request) {
            std::lock_guard guard(lock_);
            requested_.push_back(request.target);
            return LoopbackHTTPServer::Response{
                .body = std::string("<rss xmlns:sparkle=\"") + sys::SUAppcast::sparkleNamespace +
                        "\"><channel><item><sparkle:version>1</sparkle:version>"
                        "<enclosure url=\"https://127.0.0.1/a.tar.gz\" length=\"1\"/></item></channel></rss>"};
        }, authority_.serverTransport());
    }
    // The server stops first, so its handler, which touches lock_ and requested_, no longer runs
    // while the base fixture tears down.
    void TearDown() override {
        server_.reset();
        AppKitFixture::TearDown();
    }

    void useBundle(bool automaticChecks) {
        corvale::test::useMainBundle(home() / "Lumeno.app",
                                     info("127.0.0.1:" + std::to_string(server_->port()), automaticChecks));
    }
    // Returns a copy taken under the lock, so callers can iterate it while the server keeps
    // running.
    std::vector<std::string> requested() {
        std::lock_guard guard(lock_);
        return requested_;
    }
    // Pumps the main run loop until the updater has no session in progress; false after 20
    // seconds, which callers turn into a fatal assertion.
    static bool settle(KSparkleViewModel& model) {
        return sys::RunLoop::main().runUntil([&] { return !model.updaterController->updater()->sessionInProgress(); },
                                             20s);
    }

    corvale::test::TestCertificateAuthority authority_;
    corvale::test::ScopedEnvironment environment_;
    std::unique_ptr<LoopbackHTTPServer> server_;
    std::mutex lock_;
    std::vector<std::string> requested_;
};

TEST_F(KSparkleViewModelTest, TheFeedIsTheReleaseFeedOnTheConfiguredHost) {
    struct Case {
        const char* label;
        const char* host;
        const char* feed;
    };
    const Case cases[] = {
        {"a host name", "updates.example.org", "https://updates.example.org/Lumeno/appcast.xml"},
        {"an address and port", "127.0.0.1:8443", "https://127.0.0.1:8443/Lumeno/appcast.xml"},
        {"no host", "", ""},
        {"a host with a path", "example.org/other?", ""},
        {"a host with a user", "me@example.org", ""},
    };
    // Each case replaces the main bundle and builds a fresh model, so the feed is derived anew
    // from that case's host.
    for (const auto& c : cases) {
        corvale::test::useMainBundle(home() / "Lumeno.app", info(c.host, false));
        KSparkleViewModel model;
        auto& updater = *model.updaterController->updater();
        EXPECT_EQ(KSparkleViewModelHelper::shared()->feedURLString(updater), c.feed) << c.label;
        // The helper's answer takes the place of the bundle's own feed, even an empty one.
        EXPECT_EQ(updater.feedURL().value_or(sys::URL()).absoluteString(), c.feed) << c.label;
    }
    // shared() hands back the same helper on every call.
    EXPECT_EQ(KSparkleViewModelHelper::shared(), KSparkleViewModelHelper::shared());
}

// With automatic checks off, the launch call only logs and starts no session, yet a manual check
// still runs to the up-to-date alert with exactly one feed request.
TEST_F(KSparkleViewModelTest, AutomaticChecksOffStartNothingAtLaunch) {
    useBundle(false);
    KSparkleViewModel model;
    EXPECT_EQ(loggedWhile([&] { model.checkForUpdatesAtLaunch(); }),
              (std::vector<std::string>{"sparkle init", "auto check update disabled"}));
    EXPECT_FALSE(model.updaterController->updater()->sessionInProgress());
    EXPECT_TRUE(model.canCheckForUpdates.value());

    // The update button still starts a check the person sees.
    model.updaterController->checkForUpdates(nullptr);
    EXPECT_FALSE(model.canCheckForUpdates.value()) << "mirrors the updater";
    ASSERT_TRUE(settle(model));
    EXPECT_TRUE(model.canCheckForUpdates.value());
    ASSERT_EQ(responder().alerts().size(), 1u);
    EXPECT_EQ(responder().alerts()[0].messageText, "You\u2019re up to date!");
    EXPECT_EQ(requested(), std::vector<std::string>{"/Lumeno/appcast.xml"});
}

// With automatic checks on, creating the model already starts a background session; the launch
// call then starts the visible one, which clears canCheckForUpdates until settle().
TEST_F(KSparkleViewModelTest, AutomaticChecksOnStartACheckThePersonSees) {
    useBundle(true);
    KSparkleViewModel model;
    EXPECT_TRUE(model.updaterController->updater()->sessionInProgress()) << "the background check of creation";
    EXPECT_TRUE(model.canCheckForUpdates.value());
    EXPECT_EQ(loggedWhile([&] { model.checkForUpdatesAtLaunch(); }),
              (std::vector<std::string>{"sparkle init", "auto check update enabled, now start check"}));
    EXPECT_FALSE(model.canCheckForUpdates.value());
    ASSERT_TRUE(settle(model));
    ASSERT_EQ(responder().alerts().size(), 1u) << "the background check gave way to the one the person sees";
    EXPECT_EQ(responder().alerts()[0].messageText, "You\u2019re up to date!");
    // One or two requests may arrive, one per session, but each must be for the release feed path.
    for (const auto& path : requested()) EXPECT_EQ(path, "/Lumeno/appcast.xml");
}

// shared() returns one object, and its updater has already been started.
TEST_F(KSparkleViewModelTest, OneSharedViewModelForTheProcess) {
    useBundle(false);
    auto& model = KSparkleViewModel::shared();
    EXPECT_EQ(&model, &KSparkleViewModel::shared());
    EXPECT_EQ(model.updaterController, KSparkleViewModel::shared().updaterController);
    EXPECT_TRUE(model.updaterController->updater()->isStarted());
}

}  // namespace
