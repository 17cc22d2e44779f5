/*
 * Drives the desktop "Check for Updates" flow against a loopback HTTPS server whose every request
 * hangs, so the check stays open long enough to inspect its window. The fixture trusts a test
 * certificate authority, builds an application bundle with the updater's strings tables, and
 * points a delegate at the server's feed address. The test opens the window in English and then
 * German. It checks the status text, the busy bar and the Cancel button, then clicks Cancel, which
 * must end the session, close the window and raise no alert.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

#include "System/Updater/SPUStandardUpdaterController.h"
#include "System/Updater/SPUUpdaterDelegate.h"
#include "tests/System/AppKit/Qt/DesktopFixture.h"
#include "tests/support/LoopbackHTTPServer.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestBundle.h"
#include "tests/support/TestCertificateAuthority.h"

using corvale::test::LoopbackHTTPServer;
namespace fs = std::filesystem;

namespace {

// Gives the updater the fixed feed address it was built with, on every request.
class FeedDelegate : public sys::SPUUpdaterDelegate {
public:
    explicit FeedDelegate(std::string feed) : feed_(std::move(feed)) {}
    std::optional<std::string> feedURLString(sys::SPUUpdater&) override { return feed_; }

private:
    std::string feed_;
};

// The visible top-level window titled `title`; null when there is none.
QWidget* shownWindow(const QString& title) {
    for (auto* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == title) return widget;
    }
    return nullptr;
}

// "Check for Updates…" against a server that takes its time: the window a person sees.
class CheckingWindowTest : public corvale::test::DesktopFixture {
protected:
    // The hanging server must exist before the delegate is made, since the feed address comes from
    // it. AppleLanguages is unset here, while each case sets LANGUAGE to choose the window's
    // strings.
    void SetUp() override {
        corvale::test::DesktopFixture::SetUp();
        authority_.writeCertificate(home() / "authority.pem");
        environment_.set("CORVALE_UPDATER_TRUSTED_CERTIFICATES", (home() / "authority.pem").string());
        environment_.set("AppleLanguages", std::nullopt);
        server_ = std::make_unique<LoopbackHTTPServer>(
            [](const LoopbackHTTPServer::Request&) { return LoopbackHTTPServer::Response{.hang = true}; },
            authority_.serverTransport());
        const fs::path app = home() / "Lumeno.app";
        // The updater's strings tables, as the application's build puts them in its bundle.
        fs::create_directories(app / "Contents/Resources");
        fs::copy(CORVALE_UPDATER_STRINGS, app / "Contents/Resources", fs::copy_options::recursive);
        corvale::test::useMainBundle(app, corvale::test::bundleIdentifierEntry("com.torvane.Lumeno") +
                                              "<key>CFBundleName</key><string>Lumeno</string>"
                                              "<key>CFBundleVersion</key><string>1</string>");
        delegate_ = std::make_shared<FeedDelegate>(server_->url("/appcast.xml"));
    }
    // The server is reset before the desktop fixture's own teardown runs.
    void TearDown() override {
        server_.reset();
        corvale::test::DesktopFixture::TearDown();
    }

    corvale::test::TestCertificateAuthority authority_;
    corvale::test::ScopedEnvironment environment_;
    std::unique_ptr<LoopbackHTTPServer> server_;
    std::shared_ptr<FeedDelegate> delegate_;
};

TEST_F(CheckingWindowTest, ShowsTheCheckAtOnceAndCancelEndsIt) {
    struct Case {
        const char* language;
        QString title, status, cancel;
    };
    const Case cases[] = {
        {"en", "Updating Lumeno", "Checking for updates\u2026", "Cancel"},
        {"de", "Lumeno wird aktualisiert", "Suche nach Updates \u2026", "Abbrechen"},
    };
    // A new controller is made for each language, so the strings are looked up again under the
    // LANGUAGE that this case has just set.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        environment_.set("LANGUAGE", c.language);
        sys::SPUStandardUpdaterController controller(true, delegate_, nullptr);
        auto& updater = *controller.updater();
        controller.checkForUpdates(nullptr);

        // The window appears later, not during the call, so the test waits for a visible top-level
        // window with the translated title before searching inside it.
        ASSERT_TRUE(waitFor([&] { return shownWindow(c.title) != nullptr; }));
        QWidget* window = shownWindow(c.title);
        auto* status = window->findChild<QLineEdit*>();
        auto* bar = window->findChild<QProgressBar*>();
        auto* button = window->findChild<QPushButton*>();
        ASSERT_TRUE(status && bar && button);
        EXPECT_EQ(status->text(), c.status);
        EXPECT_EQ(bar->minimum(), 0);
        EXPECT_EQ(bar->maximum(), 0) << "Qt's busy bar: how long the check takes is not known";
        EXPECT_EQ(button->text(), c.cancel);
        EXPECT_TRUE(button->isEnabled());
        EXPECT_TRUE(updater.sessionInProgress());

        // A real mouse click on Cancel; the end of the session and the closing of the window are
        // both awaited because they follow only later.
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !updater.sessionInProgress(); }));
        EXPECT_TRUE(waitFor([&] { return shownWindow(c.title) == nullptr; }));
        EXPECT_TRUE(desktop().scripted().alerts().empty()) << "a cancelled check is no error";
        EXPECT_TRUE(updater.canCheckForUpdates().value());
    }
}

}  // namespace
