/*
 * Exercises the whole update path: a loopback HTTPS server serves a feed and signed tar.gz
 * archives, an updater checks it for a test application written under the test's home, and a
 * recording responder answers the alerts. Each Offer describes one version on the server;
 * publishFeed turns offers into archives, routes and feed XML, and check() runs the main run loop
 * until the updater's session ends. Tests then read alerts, files on disk, requested paths, what
 * the delegate and the watched driver recorded, and recorded application launches. installApp
 * drops the updater, so the next updater() call builds a fresh one for the new bundle.
 */
#include "System/Updater/SPUUpdater.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSWorkspace.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/Dispatch/RunLoop.h"
#include "System/Foundation/UserDefaults.h"
#include "System/Updater/SPUStandardUserDriver.h"
#include "System/Updater/SUAppcast.h"
#include "tests/System/AppKit/AppKitFixture.h"
#include "tests/System/Updater/UpdateFixtures.h"
#include "tests/support/LoopbackHTTPServer.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestCertificateAuthority.h"
#include "tests/support/TestSigningKey.h"

using corvale::test::ArchiveEntry;
using corvale::test::ArchiveFormat;
using corvale::test::LoopbackHTTPServer;
using corvale::test::appEntries;
using corvale::test::appInfo;
using corvale::test::makeArchive;
using corvale::test::readFile;
using Response = LoopbackHTTPServer::Response;
using sys::AlertAnswer;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Alert answers by button position: 1000 is the first button, 1001 the second and 1002 the third.
// Which action each one means depends on the buttons that alert shows; a critical update's second
// button is Remind Me Later.
constexpr long installAnswer = 1000, skipAnswer = 1001, remindAnswer = 1002;
// Every published item carries these notes; the offer alert must show them as plain text, "Faster
// exports." followed by a bulleted list.
const std::string releaseNotes = "<p>Faster <b>exports</b>.</p><ul><li>One</li><li>Two</li></ul>";

// The updater's delegate: the feed it is given, and what it is told.
class RecordingDelegate : public sys::SPUUpdaterDelegate {
public:
    // Counts every call, so a test can check that each check asks the delegate again instead of
    // reusing an earlier address.
    std::optional<std::string> feedURLString(sys::SPUUpdater&) override {
        ++feedRequests;
        return feed;
    }
    // The overload without an error appends the item's version to downloaded; the one with an
    // error appends it to failed. Tests compare these lists after a run.
    void updater(sys::SPUUpdater&, const sys::SUAppcastItem& item) override {
        downloaded.push_back(item.versionString);
    }
    void updater(sys::SPUUpdater&, const sys::SUAppcastItem& item, const sys::Error&) override {
        failed.push_back(item.versionString);
    }

    std::optional<std::string> feed;
    int feedRequests = 0;
    std::vector<std::string> downloaded, failed;
};

// The standard windows, and what the progress window showed.
class WatchedDriver : public sys::SPUStandardUserDriver {
public:
    using SPUStandardUserDriver::SPUStandardUserDriver;
    // Reads the window's visibility after the base class has shown it, so the value reflects the
    // real window.
    void showDownloadInitiated(std::function<void()> cancellation) override {
        SPUStandardUserDriver::showDownloadInitiated(std::move(cancellation));
        windowShown = statusController()->window().isVisible();
    }
    // Adds up every reported length, so the total can be compared with the archive's size in
    // bytes.
    void showDownloadDidReceiveData(std::uint64_t length) override {
        SPUStandardUserDriver::showDownloadDidReceiveData(length);
        received += length;
    }
    // Captured before the base call, while the bar and status still show the finished download
    // rather than the extraction.
    void showDownloadDidStartExtractingUpdate() override {
        barAtEnd = statusController()->progressBar().fraction();
        statusAtEnd = statusController()->statusField().stringValue();
        SPUStandardUserDriver::showDownloadDidStartExtractingUpdate();
    }

    bool windowShown = false;
    std::uint64_t received = 0;
    double barAtEnd = 0;
    std::string statusAtEnd;
};

// An update as the server offers it: the archive, what the feed says of it, and how the
// server answers for it.
struct Offer {
    // Defaults offer version 2 ("2.0"), newer than the installed 1. An empty archive is filled
    // with a built application, and an empty signature is filled by signing with the test key. The
    // text "none" leaves the signature attribute out of the item.
    std::string version = "2";
    std::string shortVersion = "2.0";
    std::string archive{};
    std::string signature{};
    std::optional<std::uint64_t> length{};
    std::string url{};                 // empty: the server's own address of the archive
    std::string itemExtra{};           // more elements in the item
    std::optional<Response> answer{};  // how the archive is served, when not plainly
};

class SPUUpdaterTest : public corvale::test::AppKitFixture {
protected:
    // Function statics: one authority and one signing key are shared by every test in the process.
    // Each installed application's public key therefore matches what publishFeed signs with.
    static corvale::test::TestCertificateAuthority& authority() {
        static corvale::test::TestCertificateAuthority instance;
        return instance;
    }
    static corvale::test::TestSigningKey& key() {
        static corvale::test::TestSigningKey instance;
        return instance;
    }

    void SetUp() override {
        AppKitFixture::SetUp();
        authority().writeCertificate(home() / "authority.pem");
        environment_.set("CORVALE_UPDATER_TRUSTED_CERTIFICATES", (home() / "authority.pem").string());
        environment_.set("CORVALE_UPDATER_ALLOW_LOOPBACK_HTTP", std::nullopt);
        // The server calls this handler on its own thread, hence the lock around routes_ and
        // requested_. Every target is recorded whether or not a route exists, and unknown paths
        // get 404.
        server_ = std::make_unique<LoopbackHTTPServer>([this](const LoopbackHTTPServer::Request& request) {
            std::lock_guard guard(lock_);
            requested_.push_back(request.target);
            auto found = routes_.find(request.target);
            return found == routes_.end() ? Response{.status = 404, .body = "not found"} : found->second;
        }, authority().serverTransport());
        // The feed starts out listing only the installed version, so a check made before any
        // publishFeed finds nothing newer.
        delegate_->feed = server_->url("/appcast.xml");
        installApp();
        publishFeed({});
    }
    void TearDown() override {
        updater_.reset();
        server_.reset();
        AppKitFixture::TearDown();
    }

    // The application the updater keeps up to date: version 1 ("1.0"), in its own folder.
    void installApp(const std::string& more = "", bool withKey = true) {
        // Clears the whole folder first, so leftovers() sees only what an update run left behind.
        // Resetting updater_ makes the next updater() read the new main bundle.
        fs::remove_all(applications());
        const std::string publicKey =
            withKey ? "<key>SUPublicEDKey</key><string>" + key().publicKeyBase64() + "</string>" : "";
        app_ = corvale::test::writeApp(applications(), appInfo("com.torvane.Lumeno", "1", "1.0", publicKey + more));
        corvale::test::useMainBundle(app_, appInfo("com.torvane.Lumeno", "1", "1.0", publicKey + more));
        updater_.reset();
    }
    fs::path applications() const { return home() / "Applications"; }
    static std::string keyEntry() { return "<key>SUPublicEDKey</key><string>" + key().publicKeyBase64() + "</string>"; }

    sys::SPUUpdater& updater() {
        // Built lazily so a test can change the bundle, environment, network policy or delegate
        // first; the driver is given no delegate of its own.
        if (!updater_) {
            driver_ = std::make_shared<WatchedDriver>(sys::Bundle::main(),
                                                      std::weak_ptr<sys::SPUStandardUserDriverDelegate>());
            updater_ = sys::SPUUpdater::make(sys::Bundle::main(), driver_, delegate_);
            updater_->startUpdater();
        }
        return *updater_;
    }

    void serve(const std::string& path, Response response) {
        std::lock_guard guard(lock_);
        routes_[path] = std::move(response);
    }
    int requestsFor(const std::string& path) {
        std::lock_guard guard(lock_);
        return static_cast<int>(std::count(requested_.begin(), requested_.end(), path));
    }

    // Every feed lists the installed version 1 with a placeholder enclosure first, then the given
    // items.
    static std::string feed(const std::string& items) {
        return std::string("<?xml version=\"1.0\"?><rss version=\"2.0\" xmlns:sparkle=\"") +
               sys::SUAppcast::sparkleNamespace +
               "\"><channel><title>Lumeno</title><item><title>Lumeno 1.0</title><sparkle:version>1</sparkle:version>"
               "<enclosure url=\"https://127.0.0.1/old.tar.gz\" length=\"10\"/></item>" +
               items + "</channel></rss>";
    }

    // Serves the archives of the offers and a feed listing them (and the installed version);
    // returns the offers with their archives made.
    std::vector<Offer> publishFeed(std::vector<Offer> offers) {
        std::string items;
        for (auto& offer : offers) {
            const std::string path = "/Lumeno-" + offer.version + ".tar.gz";
            // An offer without its own archive gets a tar.gz of the application at its own
            // version. The archive carries the public key, so the installed update can check later
            // ones.
            if (offer.archive.empty())
                offer.archive = makeArchive(ArchiveFormat::tarGz,
                                            appEntries("com.torvane.Lumeno", offer.version, offer.shortVersion,
                                                       keyEntry()));
            serve(path, offer.answer ? *offer.answer : Response{.status = 200, .body = offer.archive});
            // The length falls back to the archive's own size. A case that sets it to 0 therefore
            // lists length="0" rather than the real size.
            const std::string length = std::to_string(offer.length.value_or(offer.archive.size()));
            // A signature given by the case is used as is, including the marker "none"; otherwise
            // the archive is signed with the shared key.
            const std::string signature = offer.signature.empty() ? key().sign(offer.archive) : offer.signature;
            items += "<item><title>Lumeno " + offer.shortVersion + "</title><sparkle:version>" + offer.version +
                     "</sparkle:version><sparkle:shortVersionString>" + offer.shortVersion +
                     "</sparkle:shortVersionString><description><![CDATA[" + releaseNotes + "]]></description>" +
                     offer.itemExtra + "<enclosure url=\"" + (offer.url.empty() ? server_->url(path) : offer.url) +
                     "\" length=\"" + length + "\" type=\"application/octet-stream\"" +
                     (signature == "none" ? "" : " sparkle:edSignature=\"" + signature + "\"") + "/></item>";
        }
        serve("/appcast.xml", Response{.status = 200, .body = feed(items)});
        return offers;
    }

    // Runs a check to its end.
    void check(bool userInitiated) {
        // A check the person asked for may show every outcome; a background check may stay silent.
        if (userInitiated) updater().checkForUpdates();
        else updater().checkForUpdatesInBackground();
        // Fails the test if the session has not ended within 20 s of run-loop time. Alerts shown
        // meanwhile get the answer set with answerAlert.
        ASSERT_TRUE(sys::RunLoop::main().runUntil([&] { return !updater().sessionInProgress(); }, 20s));
    }

    std::vector<sys::AlertRequest> alerts() { return responder().alerts(); }
    // True once the status window's text starts with "Downloading". This serves tests whose server
    // never sends a byte, where received stays 0.
    bool downloading() const {
        return driver_ && driver_->statusController() &&
               driver_->statusController()->statusField().stringValue().starts_with("Downloading");
    }
    std::string installedVersion() const { return readFile(app_ / "Contents/Resources/version.txt"); }
    // Lists every name in the applications folder except the application itself, that is, anything
    // an install or a refused update left beside it.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(applications()))
            if (entry.path() != app_) names.push_back(entry.path().filename().string());
        return names;
    }
    // Relies on the current platform integration being the recording one, which records launched
    // applications instead of starting them.
    std::vector<sys::ProcessLaunch> launches() const {
        return std::static_pointer_cast<sys::RecordingIntegration>(sys::PlatformIntegration::current())
            ->recorder()->launchedApplications();
    }

    corvale::test::ScopedEnvironment environment_;
    std::unique_ptr<LoopbackHTTPServer> server_;
    std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
    std::shared_ptr<WatchedDriver> driver_;
    std::shared_ptr<sys::SPUUpdater> updater_;
    fs::path app_;
    std::mutex lock_;
    std::map<std::string, Response> routes_;
    std::vector<std::string> requested_;
};

// A background check that finds nothing shows nothing but still records the check date within the
// last minute. A check the person asked for reports that the application is up to date.
// feedRequests reaches 2, one for each check.
TEST_F(SPUUpdaterTest, NothingNewerIsShownOnlyToAPersonWhoAsked) {
    check(false);
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(requestsFor("/appcast.xml"), 1);
    ASSERT_TRUE(updater().lastUpdateCheckDate());
    EXPECT_LT(-updater().lastUpdateCheckDate()->timeIntervalSinceNow(), 60);

    check(true);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].messageText, "You\u2019re up to date!");
    EXPECT_EQ(alerts()[0].informativeText, "Lumeno 1.0 is currently the newest version available.");
    EXPECT_EQ(delegate_->feedRequests, 2) << "every check asks the delegate for the feed";
    EXPECT_TRUE(updater().canCheckForUpdates().value());
}

// publishFeed returns the offer with its archive built, so its byte count can be compared with
// what the driver received. The single alert is answered with Install.
TEST_F(SPUUpdaterTest, InstallsTheUpdateInPlaceAndStartsItAgain) {
    const Offer offer = publishFeed({Offer{}})[0];
    responder().answerAlert(AlertAnswer{installAnswer, std::nullopt});
    check(true);

    const auto asked = alerts();
    ASSERT_EQ(asked.size(), 1u) << asked.back().informativeText;
    const auto& offered = asked[0];
    EXPECT_EQ(offered.messageText, "A new version of Lumeno is available!");
    EXPECT_EQ(offered.informativeText,
              "Lumeno 2.0 is now available\u2014you have 1.0. Would you like to install it now?\n\n"
              "Faster exports.\n\n\u2022 One\n\u2022 Two");
    EXPECT_EQ(offered.buttons, (std::vector<std::string>{"Install Update", "Skip This Version", "Remind Me Later"}));
    EXPECT_EQ(offered.style, sys::AlertRequest::Style::informational);

    // The bundle on disk is the new one, whole; nothing is left beside it.
    EXPECT_EQ(installedVersion(), "2\n");
    // read_symlink throws if current.txt arrived as a plain file, so the install must keep links
    // inside the bundle as links.
    EXPECT_EQ(fs::read_symlink(app_ / "Contents/Resources/current.txt"), "version.txt");
    EXPECT_EQ(sys::Bundle::at(sys::URL::fileURLWithPath(app_.string(), true))
                  ->objectForInfoDictionaryKey("CFBundleVersion")
                  ->asString(),
              "2");
    EXPECT_TRUE(leftovers().empty());
    EXPECT_EQ(delegate_->downloaded, std::vector<std::string>{"2"});

    // The download showed in its window, to the last byte.
    EXPECT_TRUE(driver_->windowShown);
    EXPECT_EQ(driver_->received, offer.archive.size());
    EXPECT_DOUBLE_EQ(driver_->barAtEnd, 1.0);
    EXPECT_NE(driver_->statusAtEnd.find(" of "), std::string::npos) << driver_->statusAtEnd;
    EXPECT_EQ(driver_->statusController(), nullptr) << "the window closes";

    // Started again as a new instance, with our arguments; this one ends.
    ASSERT_EQ(launches().size(), 1u);
    EXPECT_EQ(launches()[0].arguments.at(0), (app_ / "Contents/MacOS/Lumeno").string());
    EXPECT_EQ(launches()[0].environment.at(sys::NSWorkspace::newInstanceEnvironmentKey), "1");
    EXPECT_TRUE(sys::NSApplication::shared().isTerminated());
}

// Skip stores "2" under SUSkippedVersion and downloads nothing; the archive is never requested.
TEST_F(SPUUpdaterTest, ASkippedVersionWaitsForANewerOne) {
    publishFeed({Offer{}});
    responder().answerAlert(AlertAnswer{skipAnswer, std::nullopt});
    check(true);
    EXPECT_EQ(sys::UserDefaults::standard().stringForKey("SUSkippedVersion"), "2");
    EXPECT_EQ(installedVersion(), "old\n");
    EXPECT_EQ(requestsFor("/Lumeno-2.tar.gz"), 0);

    // A background check keeps quiet about it; a check the person starts shows it still.
    responder().clear();
    check(false);
    EXPECT_TRUE(alerts().empty());
    responder().answerAlert(AlertAnswer{remindAnswer, std::nullopt});
    check(true);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_NE(alerts()[0].informativeText.find("Lumeno 2.0 is now available"), std::string::npos);

    // Remind Me Later stores nothing; a newer version than the skipped one is offered.
    EXPECT_EQ(sys::UserDefaults::standard().stringForKey("SUSkippedVersion"), "2");
    responder().clear();
    // Version 3 is newer than the skipped 2, so even a background check offers it, and the alert
    // names 3.0 while the application stays at its installed version.
    publishFeed({Offer{}, Offer{.version = "3", .shortVersion = "3.0"}});
    responder().answerAlert(AlertAnswer{remindAnswer, std::nullopt});
    check(false);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_NE(alerts()[0].informativeText.find("Lumeno 3.0 is now available"), std::string::npos);
    EXPECT_EQ(installedVersion(), "old\n");
}

// Version 2 is already marked as skipped, yet the critical flag must still offer it in the
// background, drop the Skip button and use the critical style. Since 1001 is the second button,
// here Remind Me Later, nothing gets installed.
TEST_F(SPUUpdaterTest, ACriticalUpdateIsAlwaysOfferedAndCannotBeSkipped) {
    sys::UserDefaults::standard().setString("2", "SUSkippedVersion");
    publishFeed({Offer{.itemExtra = "<sparkle:criticalUpdate/>"}});
    responder().answerAlert(AlertAnswer{skipAnswer, std::nullopt});  // the second button: Remind Me Later here
    check(false);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].buttons, (std::vector<std::string>{"Install Update", "Remind Me Later"}));
    EXPECT_EQ(alerts()[0].style, sys::AlertRequest::Style::critical);
    EXPECT_NE(alerts()[0].informativeText.find("important update"), std::string::npos);
    EXPECT_EQ(installedVersion(), "old\n") << "Remind Me Later";
}

TEST_F(SPUUpdaterTest, FeedProblemsAreShownOnlyToAPersonWhoAsked) {
    // One plain HTTP server, and one HTTPS server whose certificate comes from an authority the
    // updater was never told to trust. Both serve an empty feed, so only the transport can make
    // them fail.
    LoopbackHTTPServer plain([](const LoopbackHTTPServer::Request&) { return Response{.body = feed("")}; });
    corvale::test::TestCertificateAuthority stranger("Stranger");
    LoopbackHTTPServer unknown([](const LoopbackHTTPServer::Request&) { return Response{.body = feed("")}; },
                               stranger.serverTransport());
    struct Case {
        const char* label;
        std::function<void()> arrange;
        const char* reason;
    };
    const Case cases[] = {
        {"a feed that is no XML", [&] { serve("/appcast.xml", Response{.body = "<html><body>Welcome"}); },
         "parsing the update feed"},
        {"a feed that is no appcast", [&] { serve("/appcast.xml", Response{.body = "<feed/>"}); },
         "parsing the update feed"},
        {"no feed there", [&] { serve("/appcast.xml", Response{.status = 404}); }, "status 404"},
        {"a silent server",
         [&] {
             serve("/appcast.xml", Response{.hang = true});
             auto policy = sys::SUNetworkPolicy::standard();
             policy.timeoutInterval = 1;
             updater().setNetworkPolicy(policy);
         },
         "timed out"},
        {"a certificate of an authority not trusted", [&] { delegate_->feed = unknown.url("/appcast.xml"); },
         "secure connection"},
        {"plain HTTP", [&] { delegate_->feed = plain.url("/appcast.xml"); }, "not a secure (HTTPS) one"},
        {"no address", [&] { delegate_->feed = ""; }, "address is missing"},
        {"a server that sends a byte now and then",
         [&] {
             serve("/appcast.xml", Response{.body = "<rss>", .streamBytes = 100000, .trickle = 200ms});
             auto policy = sys::SUNetworkPolicy::standard();
             policy.feedTransferInterval = 2;
             updater().setNetworkPolicy(policy);
         },
         "timed out"},
    };
    // installApp first drops the previous case's updater, so a network policy set by an earlier
    // case does not carry over. The arrange step's updater() call then builds the updater the
    // checks use.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        installApp();
        delegate_->feed = server_->url("/appcast.xml");
        responder().clear();
        c.arrange();
        // Each failure is checked twice: a background check stays silent, while a check the person
        // asked for shows one "Update Error!" alert whose text names the reason.
        check(false);
        EXPECT_TRUE(alerts().empty());
        check(true);
        ASSERT_EQ(alerts().size(), 1u);
        EXPECT_EQ(alerts()[0].messageText, "Update Error!");
        EXPECT_NE(alerts()[0].informativeText.find(c.reason), std::string::npos) << alerts()[0].informativeText;
        EXPECT_TRUE(updater().canCheckForUpdates().value());
    }
    EXPECT_EQ(plain.requestCount(), 0) << "plain HTTP is never tried";
}

// Each case spoils one thing about an offered update that the person agrees to install. The update
// must then end in an error alert, leaving the application as it was, nothing beside it, no launch
// and no termination.
TEST_F(SPUUpdaterTest, ARefusedUpdateLeavesTheApplicationAsItWas) {
    LoopbackHTTPServer plain([](const LoopbackHTTPServer::Request&) { return Response{.body = "archive"}; });
    const auto entries = appEntries("com.torvane.Lumeno", "2", "2.0", keyEntry());
    auto with = [&](ArchiveEntry extra) {
        auto more = entries;
        more.push_back(std::move(extra));
        return makeArchive(ArchiveFormat::tarGz, more);
    };
    using Kind = ArchiveEntry::Kind;
    struct Case {
        const char* label;
        std::function<void(Offer&)> arrange;
        const char* reason;
        bool downloadFails = false;
        bool withKey = true;
    };
    // A length 10 short of the archive means the download runs past it; one 10 over means the
    // download ends early. downloadFails marks the cases whose failure the delegate hears of as a
    // failed download.
    const Case cases[] = {
        {"longer than the feed says", [](Offer& o) { o.length = o.archive.size() - 10; },
         "larger than the update feed says", true},
        {"shorter than the feed says", [](Offer& o) { o.length = o.archive.size() + 10; }, "but the update feed says",
         true},
        {"cut short in transfer",
         [](Offer& o) {
             o.answer = Response{.body = o.archive.substr(0, o.archive.size() / 2),
                                 .headers = {{"Content-Length", std::to_string(o.archive.size())}},
                                 .contentLength = false};
         },
         "connection was lost", true},
        {"a silent server",
         [&](Offer& o) {
             o.answer = Response{.hang = true};
             auto policy = sys::SUNetworkPolicy::standard();
             policy.timeoutInterval = 1;
             updater().setNetworkPolicy(policy);
         },
         "timed out", true},
        {"redirected to plain HTTP",
         [&](Offer& o) {
             o.answer = Response{.status = 302, .headers = {{"Location", plain.url("/Lumeno-2.tar.gz")}}};
         },
         "unsupported URL", true},
        {"an archive at a plain HTTP address", [&](Offer& o) { o.url = plain.url("/Lumeno-2.tar.gz"); },
         "not a secure (HTTPS) one"},
        {"a bad signature", [](Offer& o) { o.signature = key().sign(o.archive + "x"); }, "improperly signed"},
        {"a signature of another key", [](Offer& o) { o.signature = corvale::test::TestSigningKey().sign(o.archive); },
         "improperly signed"},
        {"unsigned", [](Offer& o) { o.signature = "none"; }, "not signed"},
        {"no public key in the application", [](Offer&) {}, "no public key", false, false},
        {"no length in the feed", [](Offer& o) { o.length = 0; }, "no usable length"},
        {"a name with ../",
         [&](Offer& o) {
             o.archive = with({Kind::file, "../evil", "x"});
         },
         "leaves its folder"},
        {"an absolute name",
         [&](Offer& o) {
             o.archive = with({Kind::file, (fs::temp_directory_path() / "corvale-evil").string(), "x"});
         },
         "absolute path"},
        {"a link that leaves",
         [&](Offer& o) {
             o.archive = with({Kind::symlink, "Lumeno.app/evil", "../../../.."});
         },
         "leads outside"},
        {"another application",
         [](Offer& o) { o.archive = makeArchive(ArchiveFormat::tarGz, appEntries("com.example.Other", "2", "2.0")); },
         "for another application"},
        {"a lower version than the feed says",
         [](Offer& o) {
             o.archive = makeArchive(ArchiveFormat::tarGz, appEntries("com.torvane.Lumeno", "0.9", "0.9"));
         },
         "not a newer version"},
        {"an update without the key to check the next one",
         [](Offer& o) { o.archive = makeArchive(ArchiveFormat::tarGz, appEntries("com.torvane.Lumeno", "2", "2.0")); },
         "no public key to check later updates"},
        {"no application inside",
         [](Offer& o) {
             o.archive = makeArchive(ArchiveFormat::tarGz, {{Kind::file, "README", "hello"}});
         },
         "does not hold an application"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // With withKey false the application is installed without SUPublicEDKey, which must stop
        // the update before any download.
        installApp("", c.withKey);
        responder().clear();
        *delegate_ = RecordingDelegate();
        delegate_->feed = server_->url("/appcast.xml");
        Offer offer;
        offer.archive = makeArchive(ArchiveFormat::tarGz, entries);
        c.arrange(offer);
        // Counted before publishing, so a case refused before download can show that no new
        // request for the archive arrived.
        const int before = requestsFor("/Lumeno-2.tar.gz");
        publishFeed({offer});
        responder().answerAlert(AlertAnswer{installAnswer, std::nullopt});
        check(false);

        const auto asked = alerts();
        // Two alerts are expected: the offer, answered with Install, and then the error.
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[1].messageText, "Update Error!");
        EXPECT_NE(asked[1].informativeText.find(c.reason), std::string::npos) << asked[1].informativeText;
        EXPECT_EQ(installedVersion(), "old\n");
        EXPECT_TRUE(leftovers().empty()) << leftovers().front();
        EXPECT_TRUE(launches().empty());
        EXPECT_FALSE(sys::NSApplication::shared().isTerminated());
        EXPECT_EQ(delegate_->failed.size(), c.downloadFails ? 1u : 0u);
        EXPECT_EQ(driver_->statusController(), nullptr);
        if (!c.withKey) {
            EXPECT_EQ(requestsFor("/Lumeno-2.tar.gz"), before) << "refused before the download";
        }
    }
    EXPECT_EQ(plain.requestCount(), 0) << "plain HTTP is never tried";
    // The entry with an absolute name must not have been written outside the folder the archive is
    // unpacked into.
    EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "corvale-evil"));
}

// The archive request hangs, so the download stays in progress; the wait ends once bytes arrive or
// the status reads Downloading.
TEST_F(SPUUpdaterTest, CancelStopsTheDownload) {
    publishFeed({Offer{.answer = Response{.hang = true}}});
    responder().answerAlert(AlertAnswer{installAnswer, std::nullopt});
    updater().checkForUpdates();
    ASSERT_TRUE(sys::RunLoop::main().runUntil([&] { return driver_->received > 0 || downloading(); }, 20s));
    auto& button = driver_->statusController()->button();
    EXPECT_EQ(button.title(), "Cancel");
    EXPECT_TRUE(driver_->statusController()->window().isVisible());
    button.performClick();
    ASSERT_TRUE(sys::RunLoop::main().runUntil([&] { return !updater().sessionInProgress(); }, 20s));
    EXPECT_EQ(alerts().size(), 1u) << "a cancelled download is no error";
    EXPECT_EQ(driver_->statusController(), nullptr);
    EXPECT_EQ(installedVersion(), "old\n");
    EXPECT_TRUE(updater().canCheckForUpdates().value());
}

// Both the archive and the link are relative; the link is resolved against the feed's address to
// this server's page. The first button, here Learn More, opens that page and downloads nothing.
TEST_F(SPUUpdaterTest, AnInformationalUpdateIsReadAboutNeverInstalled) {
    const std::string page = server_->url("/whats-new.html");
    publishFeed({Offer{.url = "Lumeno-2.tar.gz",
                       .itemExtra = "<link>whats-new.html</link><sparkle:informationalUpdate/>"}});
    responder().answerAlert(AlertAnswer{installAnswer, std::nullopt});
    check(false);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].buttons, (std::vector<std::string>{"Learn More\u2026", "Skip This Version", "Remind Me Later"}));
    EXPECT_NE(alerts()[0].informativeText.find("Would you like to learn more about it?"), std::string::npos);
    const auto opened = std::static_pointer_cast<sys::RecordingIntegration>(sys::PlatformIntegration::current())
                            ->recorder()->openedURLs();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].absoluteString(), page) << "its page, taken against the feed's address";
    EXPECT_EQ(requestsFor("/Lumeno-2.tar.gz"), 0);
    EXPECT_EQ(installedVersion(), "old\n");
    EXPECT_TRUE(launches().empty());
}

// A relative enclosure address is resolved against the feed's address, so the archive is fetched
// from this server exactly once and installed.
TEST_F(SPUUpdaterTest, ARelativeArchiveAddressIsTheFeeds) {
    publishFeed({Offer{.url = "Lumeno-2.tar.gz"}});
    responder().answerAlert(AlertAnswer{installAnswer, std::nullopt});
    check(true);
    EXPECT_EQ(requestsFor("/Lumeno-2.tar.gz"), 1);
    EXPECT_EQ(installedVersion(), "2\n");
}

// Only with this variable set may a plain HTTP loopback feed be read; the fixture's SetUp unsets
// it for every other test.
TEST_F(SPUUpdaterTest, TheLoopbackHTTPSettingLetsAPlainLoopbackFeedBeRead) {
    LoopbackHTTPServer plain([](const LoopbackHTTPServer::Request&) { return Response{.body = feed("")}; });
    delegate_->feed = plain.url("/appcast.xml");
    environment_.set("CORVALE_UPDATER_ALLOW_LOOPBACK_HTTP", "1");
    check(true);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].messageText, "You\u2019re up to date!") << alerts()[0].informativeText;
    EXPECT_EQ(plain.requestCount(), 1);
}

// The status controller is checked straight after checkForUpdates with no turn of the run loop, so
// the window has to appear at once. The feed request hangs, so the window stays in its checking
// state.
TEST_F(SPUUpdaterTest, ACheckThePersonStartedShowsItsProgressUntilItsAnswer) {
    serve("/appcast.xml", Response{.hang = true});
    updater().checkForUpdates();
    ASSERT_NE(driver_->statusController(), nullptr) << "shown at once";
    auto& status = *driver_->statusController();
    EXPECT_TRUE(status.window().isVisible());
    EXPECT_EQ(status.window().title(), "Updating Lumeno");
    EXPECT_EQ(status.statusField().stringValue(), "Checking for updates\u2026");
    EXPECT_TRUE(status.progressBar().isIndeterminate());
    EXPECT_EQ(status.button().title(), "Cancel");
    EXPECT_TRUE(status.button().isEnabled());

    // Cancel ends the check: no answer, no error, and the next check may start.
    status.button().performClick();
    ASSERT_TRUE(sys::RunLoop::main().runUntil([&] { return !updater().sessionInProgress(); }, 20s));
    EXPECT_EQ(driver_->statusController(), nullptr);
    EXPECT_TRUE(alerts().empty());
    EXPECT_TRUE(updater().canCheckForUpdates().value());

    // With its answer the window goes; a background check shows none.
    publishFeed({});
    // With an empty feed published again, the check the person asked for ends up to date and its
    // window closes. The background check that follows must not create a status window at all.
    check(true);
    EXPECT_EQ(driver_->statusController(), nullptr);
    ASSERT_EQ(alerts().size(), 1u);
    updater().checkForUpdatesInBackground();
    EXPECT_EQ(driver_->statusController(), nullptr);
    ASSERT_TRUE(sys::RunLoop::main().runUntil([&] { return !updater().sessionInProgress(); }, 20s));
}

// Copying the strings changes the bundle, so the updater is dropped and rebuilt. Three checks give
// three alerts in order, each in German: an offer answered with Remind Me Later, up to date, and
// an error for the missing feed address.
TEST_F(SPUUpdaterTest, TheAlertsSpeakThePersonsLanguage) {
    // The updater's strings tables, as the application's build puts them in its bundle.
    fs::copy(CORVALE_UPDATER_STRINGS, app_ / "Contents/Resources", fs::copy_options::recursive);
    corvale::test::useMainBundle(app_, appInfo("com.torvane.Lumeno", "1", "1.0", keyEntry()));
    updater_.reset();
    environment_.set("LANGUAGE", "de");
    publishFeed({Offer{}});
    responder().answerAlert(AlertAnswer{remindAnswer, std::nullopt});
    check(true);
    publishFeed({});
    check(true);
    delegate_->feed = "";
    check(true);

    const auto asked = alerts();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].messageText, "Eine neue Version von Lumeno ist verf\u00fcgbar!");
    EXPECT_TRUE(asked[0].informativeText.starts_with(
        "Lumeno 2.0 ist jetzt verf\u00fcgbar \u2013 Sie haben 1.0. M\u00f6chten Sie es jetzt installieren?"))
        << asked[0].informativeText;
    EXPECT_EQ(asked[0].buttons,
              (std::vector<std::string>{"Update installieren", "Diese Version \u00fcberspringen", "Sp\u00e4ter erinnern"}));
    EXPECT_EQ(asked[1].messageText, "Sie sind auf dem neuesten Stand!");
    EXPECT_EQ(asked[1].informativeText, "Lumeno 1.0 ist die neueste verf\u00fcgbare Version.");
    EXPECT_EQ(asked[1].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(asked[2].messageText, "Fehler bei der Aktualisierung!");
    EXPECT_EQ(asked[2].informativeText, "Die Adresse des Update-Feeds fehlt.");
}

// The standard driver gets 4 MiB of "&" as notes directly. showUpdateFound must return without an
// alert, and a block queued on the main queue afterwards must have run by the time the choice
// arrives. The alert then shows the notes after a blank line, and Remind Me Later comes back as
// dismiss.
TEST_F(SPUUpdaterTest, ReleaseNotesAreMadeIntoTextAwayFromTheMainThread) {
    // 4 MB of notes from whoever serves the feed: the interface goes on while they are read.
    auto driver = std::make_shared<sys::SPUStandardUserDriver>(sys::Bundle::main(),
                                                               std::weak_ptr<sys::SPUStandardUserDriverDelegate>());
    sys::SUAppcastItem item;
    item.versionString = "2";
    item.itemDescription = "<p>" + std::string(4 << 20, '&') + "</p>";
    std::optional<sys::SPUUserUpdateChoice> choice;
    responder().answerAlert(AlertAnswer{remindAnswer, std::nullopt});
    driver->showUpdateFound(item, {}, [&](sys::SPUUserUpdateChoice c) { choice = c; });
    EXPECT_TRUE(alerts().empty()) << "nothing waits for the notes on the main thread";
    int ranMeanwhile = 0;
    sys::DispatchQueue::main().async([&] { ++ranMeanwhile; });
    ASSERT_TRUE(sys::RunLoop::main().runUntil([&] { return choice.has_value(); }, 60s));
    EXPECT_EQ(ranMeanwhile, 1);
    EXPECT_EQ(*choice, sys::SPUUserUpdateChoice::dismiss);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_NE(alerts()[0].informativeText.find("\n\n&&&&"), std::string::npos);
}

// The updater is built by hand rather than through updater(), so the observation is attached
// before startUpdater. seen is false at first and true once started. It turns false and then true
// again around the check the person asked for; the background check adds no entry.
TEST_F(SPUUpdaterTest, CanCheckForUpdatesIsObservable) {
    installApp();
    driver_ = std::make_shared<WatchedDriver>(sys::Bundle::main(), std::weak_ptr<sys::SPUStandardUserDriverDelegate>());
    updater_ = sys::SPUUpdater::make(sys::Bundle::main(), driver_, delegate_);
    std::vector<bool> seen;
    auto observation = updater_->canCheckForUpdates().observe(
        sys::NSKeyValueObservingOptions::initial | sys::NSKeyValueObservingOptions::new_,
        [&](const bool& value) { seen.push_back(value); });
    updater_->startUpdater();
    check(false);  // nothing found: nothing changes
    check(true);
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false, true}));

    observation.reset();
    check(true);
    EXPECT_EQ(seen.size(), 4u) << "an ended observation reports nothing";
}

TEST_F(SPUUpdaterTest, AutomaticChecksAndTheirSchedule) {
    EXPECT_FALSE(updater().automaticallyChecksForUpdates()) << "off unless asked for";
    EXPECT_FALSE(updater().nextScheduledCheckDate());

    // With automatic checks on and no previous check, the next date is now. The check then runs by
    // itself while the run loop turns, with no call from the test.
    installApp("<key>SUEnableAutomaticChecks</key><true/>");
    EXPECT_TRUE(updater().automaticallyChecksForUpdates());
    // Never checked: a background check is due at once, and then a day later.
    ASSERT_TRUE(updater().nextScheduledCheckDate());
    EXPECT_LT(updater().nextScheduledCheckDate()->timeIntervalSinceNow(), 1);
    ASSERT_TRUE(sys::RunLoop::main().runUntil(
        [&] { return updater().lastUpdateCheckDate().has_value() && !updater().sessionInProgress(); }, 20s));
    EXPECT_EQ(requestsFor("/appcast.xml"), 1);
    EXPECT_TRUE(alerts().empty());
    EXPECT_NEAR(updater().nextScheduledCheckDate()->timeIntervalSince(*updater().lastUpdateCheckDate()), 86400, 1);

    // The person's choice wins over the bundle's.
    updater().setAutomaticallyChecksForUpdates(false);
    EXPECT_FALSE(updater().automaticallyChecksForUpdates());
    EXPECT_FALSE(updater().nextScheduledCheckDate());
    // Turned back on so the cases below get a scheduled date.
    updater().setAutomaticallyChecksForUpdates(true);

    struct Case {
        const char* label;
        std::string info;
        std::optional<double> chosen;
        double interval;
    };
    // Each case sets the last check 1800 s in the past and expects the next one at last +
    // interval. The bundle's 7200 gives 7200, 10 is raised to the 3600 floor and -5 falls back to
    // the default 86400. A 14400 stored in the defaults wins over the bundle's 7200.
    const Case cases[] = {
        {"the bundle's interval", "<key>SUScheduledCheckInterval</key><integer>7200</integer>", std::nullopt, 7200},
        {"an hour at the least", "<key>SUScheduledCheckInterval</key><integer>10</integer>", std::nullopt, 3600},
        {"nonsense is the default", "<key>SUScheduledCheckInterval</key><integer>-5</integer>", std::nullopt, 86400},
        {"the person's interval", "<key>SUScheduledCheckInterval</key><integer>7200</integer>", 14400, 14400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        installApp("<key>SUEnableAutomaticChecks</key><true/>" + c.info);
        const auto last = sys::Date::now().addingTimeInterval(-1800);
        sys::UserDefaults::standard().setDate(last, "SULastCheckTime");
        if (c.chosen) sys::UserDefaults::standard().setDouble(*c.chosen, "SUScheduledCheckInterval");
        EXPECT_EQ(updater().updateCheckInterval(), c.interval);
        ASSERT_TRUE(updater().nextScheduledCheckDate());
        EXPECT_NEAR(updater().nextScheduledCheckDate()->timeIntervalSince(last), c.interval, 1);
    }

    // A scheduled check that fails waits its interval like any other.
    installApp("<key>SUEnableAutomaticChecks</key><true/>");
    // Removes the values the cases left in the defaults, so this run sees no previous check and
    // the default interval of 86400.
    sys::UserDefaults::standard().removeObjectForKey("SULastCheckTime");
    sys::UserDefaults::standard().removeObjectForKey("SUScheduledCheckInterval");
    delegate_->feed = "";
    responder().clear();
    ASSERT_TRUE(sys::RunLoop::main().runUntil(
        [&] { return updater().lastUpdateCheckDate().has_value() && !updater().sessionInProgress(); }, 20s));
    EXPECT_TRUE(alerts().empty());
    ASSERT_TRUE(updater().nextScheduledCheckDate());
    EXPECT_NEAR(updater().nextScheduledCheckDate()->timeIntervalSinceNow(), 86400, 5);
}

}  // namespace
