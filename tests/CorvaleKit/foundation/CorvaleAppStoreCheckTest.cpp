/*
 * Tests CorvaleApp's store version check against a loopback HTTP server that answers every lookup
 * with one fixed response. `checkStoreIsHasNewVersion` asks the store on launches with startup
 * counter 0, 7 and 14 but not 1 to 6 or 8, and reports through a completion. When it finds a newer
 * version it shows an alert, and the answer 1000 opens the product's store page.
 * `isUpdateAvailable` is called directly for the comparison and failure cases. Answer records what
 * a completion received under a mutex and lets the test block until it arrives. Each test starts
 * from a fresh main bundle with version 1.2.3 in a temporary home, with alerts and opened URLs
 * recorded by a RecordingPlatform.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "CorvaleKit/foundation/CorvaleApp.h"
#include "CorvaleKit/foundation/KText.h"
#include "CorvaleKit/foundation/KitAlertTexts.h"
#include "CorvaleKit/foundation/KitDefaults.h"
#include "CorvaleKit/foundation/VersionError.h"
#include "System/Dispatch/RunLoop.h"
#include "System/Foundation/URLError.h"
#include "tests/support/LoopbackHTTPServer.h"
#include "tests/support/RecordingPlatform.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestBundle.h"

namespace {

using corvale::CorvaleApp;
using corvale::MyAppsId;
using corvale::VersionError;
using corvale::test::LoopbackHTTPServer;
using namespace std::chrono_literals;

// The answer a check handed to its completion, once it came.
class Answer {
public:
    // Each call counts itself, keeps the latest values and wakes any waiter in arrived(). The
    // lambda captures this, so the Answer must outlive the check it is given to.
    CorvaleApp::VersionCheckCompletion completion() {
        return [this](std::optional<bool> isNewer, sys::ErrorPtr error) {
            std::lock_guard lock(mutex_);
            ++calls_;
            isNewer_ = isNewer;
            error_ = error;
            changed_.notify_all();
        };
    }
    bool arrived() {
        std::unique_lock lock(mutex_);
        // The predicate form also covers a call that came before the wait began; the result is
        // false after 30 s without one.
        return changed_.wait_for(lock, 30s, [&] { return calls_ > 0; });
    }
    int calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::optional<bool> isNewer() {
        std::lock_guard lock(mutex_);
        return isNewer_;
    }
    sys::ErrorPtr error() {
        std::lock_guard lock(mutex_);
        return error_;
    }
    std::optional<VersionError::Kind> versionError() {
        // Gives the error's kind only when the error is a VersionError; transport and parse errors
        // of other types give nullopt.
        auto* error = dynamic_cast<const VersionError*>(this->error().get());
        return error ? std::optional(error->kind()) : std::nullopt;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int calls_ = 0;
    std::optional<bool> isNewer_;
    sys::ErrorPtr error_;
};

std::string answerWithVersion(const std::string& version) {
    // Builds a lookup body with one result; `version` is inserted as is, so callers pass plain
    // version texts.
    return R"({"resultCount": 1, "results": [{"trackName": "Lumeno", "version": ")" + version + R"("}]})";
}

// An application in a fresh home, a store on loopback, and a recording platform that answers
// the alerts. The kit bundle, with the alert texts, lies beside the test executable.
class CorvaleAppStoreCheckTest : public corvale::test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // The bundle identifier set here is what the lookup sends, and 1.2.3 is the running
        // version that answers are compared against.
        useInfo("<key>CFBundleShortVersionString</key><string>1.2.3</string>" +
                corvale::test::bundleIdentifierEntry("com.example.store"));
        platform = std::make_unique<corvale::test::RecordingPlatform>();
    }
    void TearDown() override {
        platform.reset();
        server.reset();
        // Resets the app's cached state and restores the main bundle, so the next test starts from
        // its own Info.plist.
        CorvaleApp::resetForTesting();
        corvale::test::restoreMainBundle();
        TempHome::TearDown();
    }

    // The running application's Info.plist entries.
    void useInfo(const std::string& entries) {
        // Each call makes a new bundle path (Store1.app, Store2.app and so on), then resets
        // CorvaleApp so its bundle facts are read from the new Info.plist.
        corvale::test::useMainBundle(home() / ("Store" + std::to_string(++bundles) + ".app"), entries);
        CorvaleApp::resetForTesting();
    }
    // The store answers every lookup with `response`.
    void storeAnswers(LoopbackHTTPServer::Response response) {
        // The handler records each request under requestsMutex because the test reads requests
        // from its own thread; response is captured by value.
        server = std::make_unique<LoopbackHTTPServer>([this, response](const LoopbackHTTPServer::Request& request) {
            std::lock_guard lock(requestsMutex);
            requests.push_back(request);
            return response;
        });
        // Points the lookup at this server; calling storeAnswers again in a loop repoints it at
        // the new port.
        CorvaleApp::setStoreLookupServiceURL("http://127.0.0.1:" + std::to_string(server->port()));
    }
    // The product is registered, and this is the launch with that counter value.
    static void launch(std::int64_t counter, MyAppsId product = MyAppsId::lumeno) {
        // MyAppsId::unset skips registration and leaves the app without a product.
        if (product != MyAppsId::unset) CorvaleApp::landedCorvale(product, corvale::ReleaseChannel::appstore);
        // The stored counter decides whether this launch asks the store.
        corvale::KitDefaults::corvale_startup().set(counter);
    }
    std::vector<sys::AlertRequest> alertsOnceShown(std::size_t count) {
        // Pumps the main run loop until at least `count` alerts are recorded or 10 s pass, then
        // returns whatever was recorded, so the caller's size check reports any shortfall.
        sys::RunLoop::main().runUntil([&] { return platform->responder()->alerts().size() >= count; }, 10s);
        return platform->responder()->alerts();
    }

    int bundles = 0;
    std::unique_ptr<corvale::test::RecordingPlatform> platform;
    std::unique_ptr<LoopbackHTTPServer> server;
    std::mutex requestsMutex;
    std::vector<LoopbackHTTPServer::Request> requests;
};

TEST_F(CorvaleAppStoreCheckTest, onlyEverySeventhLaunchAsksTheStore) {
    storeAnswers({.body = answerWithVersion("1.2.3")});
    for (std::int64_t counter : {0, 7, 14}) {
        launch(counter);
        Answer answer;
        CorvaleApp::checkStoreIsHasNewVersion(answer.completion());
        ASSERT_TRUE(answer.arrived()) << counter;
        EXPECT_EQ(answer.isNewer(), std::optional<bool>(false)) << counter;
    }
    // One request for each asking launch: counters 0, 7 and 14.
    EXPECT_EQ(server->requestCount(), 3);
    for (std::int64_t counter : {1, 2, 3, 4, 5, 6, 8}) {
        launch(counter);
        Answer answer;
        CorvaleApp::checkStoreIsHasNewVersion(answer.completion());
        // A launch that does not ask leaves the completion uncalled, not even with nil.
        EXPECT_EQ(answer.calls(), 0) << counter;
    }
    EXPECT_EQ(server->requestCount(), 3) << "no request on the other launches";
    EXPECT_TRUE(platform->responder()->alerts().empty());

    std::lock_guard lock(requestsMutex);
    EXPECT_EQ(requests.at(0).method, "GET");
    // The lookup sends the identifier from SetUp's Info.plist as the bundleId query.
    EXPECT_EQ(requests.at(0).target, "/lookup?bundleId=com.example.store");
}

TEST_F(CorvaleAppStoreCheckTest, versionsCompareAsText) {
    struct Case {
        const char *running, *store;
        bool newer;
    };
    // Versions compare as text, not as numbers. '1.9' against '1.10' is false because '1' sorts
    // before '9', and '2.0' against '10.0' is false for the same reason. A longer text with the
    // same prefix sorts later, so '1.2' to '1.2.1' counts as newer. 'é' sorts after 'z'.
    const Case cases[] = {
        {"1.2.3", "1.2.3", false}, {"1.2.3", "1.2.4", true}, {"1.9", "1.10", false},
        {"1.10.0", "1.9.0", true}, {"2.0", "10.0", false},   {"1.2", "1.2.1", true},
        {"1.2.1", "1.2", false},   {"é", "z", false},        {"z", "é", true},
    };
    for (const auto& c : cases) {
        // useInfo resets CorvaleApp each round, so the running version is read again.
        useInfo(std::string("<key>CFBundleShortVersionString</key><string>") + c.running + "</string>" +
                corvale::test::bundleIdentifierEntry("com.example.store"));
        storeAnswers({.body = answerWithVersion(c.store)});
        Answer answer;
        CorvaleApp::isUpdateAvailable(answer.completion());
        ASSERT_TRUE(answer.arrived()) << c.running << " / " << c.store;
        EXPECT_EQ(answer.isNewer(), std::optional<bool>(c.newer)) << c.running << " / " << c.store;
        EXPECT_EQ(answer.error(), nullptr);
    }
}

TEST_F(CorvaleAppStoreCheckTest, aNewerVersionIsOfferedWithTheStorePage) {
    storeAnswers({.body = answerWithVersion("1.2.4")});
    // Two rounds, with the alert answered 1001 and then 1000; the store page opens only in the
    // 1000 round.
    for (long response : {1001L, 1000L}) {
        // Clears the recorded alerts and URLs so each round sees only its own.
        platform->responder()->clear();
        platform->recorder()->clear();
        platform->responder()->answerAlert({response, std::nullopt});
        // Counter 7 is an asking launch.
        launch(7);
        Answer answer;
        CorvaleApp::checkStoreIsHasNewVersion(answer.completion());
        ASSERT_TRUE(answer.arrived());
        EXPECT_EQ(answer.isNewer(), std::optional<bool>(true));

        const auto alerts = alertsOnceShown(1);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].messageText, corvale::corvaleTextNewVersionAvaliable());
        EXPECT_EQ(alerts[0].buttons,
                  (std::vector<std::string>{corvale::corvaleTextUpgrade(), corvale::corvaleTextLater()}));
        EXPECT_EQ(alerts[0].style, sys::AlertRequest::Style::warning);
        // In both rounds the flag is true once a newer version was found, whatever the alert
        // answer.
        EXPECT_TRUE(CorvaleApp::isHasNewVersion());
        const auto opened = platform->recorder()->openedURLs();
        if (response == 1000) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0].absoluteString(),
                      "https://apps.apple.com/app/id" + std::to_string(MyAppsId(MyAppsId::lumeno).rawValue()));
        } else {
            EXPECT_TRUE(opened.empty()) << "later: nothing opens";
        }
    }
}

TEST_F(CorvaleAppStoreCheckTest, malformedAnswersEndTheCheckQuietly) {
    struct Case {
        const char* name;
        LoopbackHTTPServer::Response response;
        std::optional<VersionError::Kind> versionError;
        const char* domain;
    };
    // Bodies that parse as JSON but lack a string at results[0].version give VersionError
    // invalidResponse. Bodies that are not JSON, including an empty one, give a Cocoa-domain error
    // even with a 503 status. A closed connection, or 2 MiB streamed after an unfinished body,
    // gives a URL-domain error.
    const Case cases[] = {
        {"no results", {.body = R"({"results": []})"}, VersionError::Kind::invalidResponse, nullptr},
        {"version as a number", {.body = R"({"results": [{"version": 1.3}]})"}, VersionError::Kind::invalidResponse, nullptr},
        {"results not a list", {.body = R"({"results": {"version": "9"}})"}, VersionError::Kind::invalidResponse, nullptr},
        {"first result not an object", {.body = R"({"results": ["9.0"]})"}, VersionError::Kind::invalidResponse, nullptr},
        {"no version", {.body = R"({"results": [{"name": "x"}]})"}, VersionError::Kind::invalidResponse, nullptr},
        {"a list", {.body = "[]"}, VersionError::Kind::invalidResponse, nullptr},
        {"a bare text", {.body = R"("9.9.9")"}, VersionError::Kind::invalidResponse, nullptr},
        {"a bare number", {.body = "42"}, VersionError::Kind::invalidResponse, nullptr},
        {"not JSON", {.status = 503, .body = "<html>busy</html>"}, std::nullopt, sys::NSCocoaErrorDomain},
        {"empty", {.body = ""}, std::nullopt, sys::NSCocoaErrorDomain},
        {"oversized", {.body = R"({"results": [{"version": ")", .streamBytes = 2 * 1024 * 1024}, std::nullopt,
         sys::NSURLErrorDomain},
        {"no answer", {.closeWithoutAnswer = true}, std::nullopt, sys::NSURLErrorDomain},
    };
    for (const auto& c : cases) {
        storeAnswers(c.response);
        launch(0);
        Answer answer;
        CorvaleApp::checkStoreIsHasNewVersion(answer.completion());
        ASSERT_TRUE(answer.arrived()) << c.name;
        // Every failure ends with a nil answer and a non-null error.
        EXPECT_EQ(answer.isNewer(), std::nullopt) << c.name;
        ASSERT_NE(answer.error(), nullptr) << c.name;
        EXPECT_EQ(answer.versionError(), c.versionError) << c.name;
        if (c.domain) {
            EXPECT_EQ(answer.error()->domain(), c.domain) << c.name;
        }
    }
    // Pumps the main run loop once, so an alert queued by any case would be recorded before the
    // emptiness check.
    sys::RunLoop::main().runFor(0s);
    EXPECT_TRUE(platform->responder()->alerts().empty());
    EXPECT_FALSE(CorvaleApp::isHasNewVersion());
}

TEST_F(CorvaleAppStoreCheckTest, aStoreThatCannotBeReachedIsATransportError) {
    // closedPort() gives a port with no listener, so the request fails in transport and the error
    // is in the URL domain.
    CorvaleApp::setStoreLookupServiceURL("http://127.0.0.1:" + std::to_string(LoopbackHTTPServer::closedPort()));
    Answer answer;
    CorvaleApp::isUpdateAvailable(answer.completion());
    ASSERT_TRUE(answer.arrived());
    ASSERT_NE(answer.error(), nullptr);
    EXPECT_EQ(answer.error()->domain(), sys::NSURLErrorDomain);
}

TEST_F(CorvaleAppStoreCheckTest, withoutARegisteredProductOnlyAnAlertIsShown) {
    storeAnswers({.body = answerWithVersion("9.0")});
    // Counter 14 would ask the store, but with no product registered the check shows the setup
    // alert and neither sends a request nor calls the completion.
    launch(14, MyAppsId::unset);
    Answer answer;
    CorvaleApp::checkStoreIsHasNewVersion(answer.completion());
    const auto alerts = platform->responder()->alerts();
    ASSERT_EQ(alerts.size(), 1u) << "shown before the call returned";
    EXPECT_EQ(alerts[0].messageText, corvale::corvaleTextPleaseInitAppId());
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{corvale::KText::sysOK()});
    EXPECT_EQ(alerts[0].style, sys::AlertRequest::Style::warning);
    EXPECT_EQ(server->requestCount(), 0);
    EXPECT_EQ(answer.calls(), 0);
}

TEST_F(CorvaleAppStoreCheckTest, aBundleWithoutItsFactsMakesNoRequest) {
    storeAnswers({.body = answerWithVersion("9.0")});
    // Each Info.plist lacks one usable fact: no version, no identifier, or a version given as an
    // integer rather than text.
    const std::string entries[] = {
        corvale::test::bundleIdentifierEntry("com.example.store"),
        "<key>CFBundleShortVersionString</key><string>1.0</string>",
        "<key>CFBundleShortVersionString</key><integer>1</integer>" + corvale::test::bundleIdentifierEntry("com.example.store"),
    };
    for (const auto& info : entries) {
        useInfo(info);
        Answer answer;
        try {
            // isUpdateAvailable throws VersionError invalidBundleInfo synchronously for each of
            // these.
            CorvaleApp::isUpdateAvailable(answer.completion());
            ADD_FAILURE() << "no error thrown for " << info;
        } catch (const VersionError& error) {
            EXPECT_EQ(error.kind(), VersionError::Kind::invalidBundleInfo) << info;
        }
        launch(7);
        CorvaleApp::checkStoreIsHasNewVersion(answer.completion());  // swallowed
        EXPECT_EQ(answer.calls(), 0) << info;
    }
    useInfo("<key>CFBundleShortVersionString</key><string>1.0</string>" +
            corvale::test::bundleIdentifierEntry("com.example.store"));
    // The space in the service URL makes isUpdateAvailable throw VersionError before any request
    // reaches the server.
    CorvaleApp::setStoreLookupServiceURL("http://127.0.0.1:" + std::to_string(server->port()) + "/ no url");
    EXPECT_THROW(CorvaleApp::isUpdateAvailable({}), VersionError);
    EXPECT_EQ(server->requestCount(), 0);
    EXPECT_TRUE(platform->responder()->alerts().empty());
}

}  // namespace
