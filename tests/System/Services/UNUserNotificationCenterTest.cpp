/*
 * Tests the user notification center against a recording platform and a main bundle placed in a
 * temporary home, with a fixture PNG copied under Pictures. Authorisation answers come back on the
 * centre's own queue. Added content reaches the desktop with the bundle's display name and
 * identifier. Image attachments are copied into a per-app cache folder with owner-only
 * permissions, and stale copies are removed when a new one is made. Unusable attachment files are
 * refused with UNError codes before anything is copied, and a desktop that refuses, or no desktop
 * at all, yields notificationsNotAllowed.
 */
#include "System/Services/UNUserNotificationCenter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "System/AppKit/HeadlessIntegration.h"
#include "System/Foundation/Data.h"
#include "System/Services/UNError.h"
#include "tests/support/RecordingPlatform.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestBundle.h"

namespace {

namespace fs = std::filesystem;
using sys::UNUserNotificationCenter;

// Waits at most ten seconds, so a lost callback is reported as a failure before get() is called.
template <class T>
T waitFor(std::future<T>& future) {
    EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return future.get();
}

class UNUserNotificationCenterTest : public corvale::test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // The bundle supplies the display name and the identifier that the notifications and the
        // cache folder path are checked against.
        corvale::test::useMainBundle(home() / "Apps/Lumeno.app",
                                     corvale::test::bundleIdentifierEntry("com.example.Lumeno") +
                                         "<key>CFBundleDisplayName</key><string>Lumeno</string>");
        platform = std::make_unique<corvale::test::RecordingPlatform>();
        image = home() / "Pictures/sunset at sea.png";
        fs::create_directories(image.parent_path());
        fs::copy_file(corvale::test::fixture("Graphics/rgba.png"), image);
    }
    void TearDown() override {
        // The platform is dropped first. The main bundle is then pointed back at the folder of the
        // running executable, read from /proc/self/exe, before the temporary home is removed.
        platform.reset();
        sys::Bundle::overrideMainBundleForTesting(
            sys::URL::fileURLWithPath(fs::read_symlink("/proc/self/exe").parent_path().string(), true));
        TempHome::TearDown();
    }

    // Adds the request and waits for the centre's answer.
    sys::ErrorPtr add(sys::UNNotificationContent content) {
        // The completion captures this promise by reference; waiting on the future before
        // returning keeps the promise alive until the completion has run.
        std::promise<sys::ErrorPtr> answer;
        auto future = answer.get_future();
        UNUserNotificationCenter::current().add(sys::UNNotificationRequest::request("r1", std::move(content)),
                                                [&](sys::ErrorPtr error) { answer.set_value(error); });
        return waitFor(future);
    }

    fs::path cacheFolder() const {
        // The cache sits in the app's container under the home, keyed by the bundle identifier set
        // in SetUp.
        return home() / ".local/share/Containers/com.example.Lumeno/Data/Library/Caches/Notifications";
    }

    std::unique_ptr<corvale::test::RecordingPlatform> platform;
    fs::path image;
};

TEST_F(UNUserNotificationCenterTest, authorisationIsAnsweredOnTheCentresQueue) {
    struct Case {
        const char* label;
        sys::NotificationBackend::Authorization answer;
    };
    // A refusal may come with or without an error, and the completion must pass on the backend's
    // exact error pointer in either case.
    const Case cases[] = {
        {"granted", {true, nullptr}},
        {"refused with a reason", {false, sys::makeError(sys::Error::withDescription("D", 7, "no server"))}},
        {"refused", {false, nullptr}},
    };
    for (const auto& c : cases) {
        platform->services()->setAuthorization(c.answer);
        std::promise<std::tuple<bool, sys::ErrorPtr, std::string>> answer;
        auto future = answer.get_future();
        UNUserNotificationCenter::current().requestAuthorization(
            sys::UNAuthorizationOptions::badge | sys::UNAuthorizationOptions::sound | sys::UNAuthorizationOptions::alert,
            [&](bool granted, sys::ErrorPtr error) {
                // The queue label is read inside the callback, which shows where the callback ran.
                answer.set_value({granted, error, sys::DispatchQueue::currentQueueLabel()});
            });
        const auto [granted, error, queue] = waitFor(future);
        EXPECT_EQ(granted, c.answer.granted) << c.label;
        EXPECT_EQ(error, c.answer.error) << c.label;
        EXPECT_EQ(queue, "UNUserNotificationCenter") << c.label;
    }
}

TEST_F(UNUserNotificationCenterTest, theContentReachesTheDesktop) {
    sys::UNNotificationContent content;
    content.title = "Export done";
    // A subtitle of a single space is passed through unchanged rather than dropped as empty.
    content.subtitle = " ";
    content.body = "3 images";
    content.userInfo = {{"task", sys::PropertyList(std::string("export"))}};
    content.sound = sys::UNNotificationSound::defaultSound();
    content.attachments.push_back(sys::UNNotificationAttachment::attachment("imageAttachment", sys::URL::fileURLWithPath(image.string())));
    EXPECT_EQ(add(content), nullptr);

    sys::UNNotificationContent silent;
    silent.title = "Quiet";
    EXPECT_EQ(add(silent), nullptr);

    const auto shown = platform->services()->notifications();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].applicationName, "Lumeno");
    EXPECT_EQ(shown[0].title, "Export done");
    EXPECT_EQ(shown[0].subtitle, " ");
    EXPECT_EQ(shown[0].body, "3 images");
    EXPECT_TRUE(shown[0].playsSound);
    EXPECT_EQ(shown[0].desktopEntry, "com.example.Lumeno");
    ASSERT_TRUE(shown[0].imagePath);
    // The desktop is given the cached copy in the container, not the original file under Pictures.
    EXPECT_EQ(fs::path(*shown[0].imagePath).parent_path(), cacheFolder());

    // Content with only a title plays no sound, carries no image and arrives with an empty body.
    EXPECT_FALSE(shown[1].playsSound);
    EXPECT_FALSE(shown[1].imagePath);
    EXPECT_EQ(shown[1].body, "");
}

TEST_F(UNUserNotificationCenterTest, anAttachmentIsAPrivateCopyAndTheOriginalStays) {
    const auto url = sys::URL::fileURLWithPath(image.string());
    auto first = sys::UNNotificationAttachment::attachment("imageAttachment", url);
    auto second = sys::UNNotificationAttachment::attachment("imageAttachment", url);
    EXPECT_EQ(first->identifier(), "imageAttachment");
    EXPECT_EQ(first->url(), url);
    EXPECT_EQ(first->type(), "public.png");
    // Two attachments made from the same file get distinct cached copies.
    EXPECT_NE(first->cachedURL(), second->cachedURL()) << "each notification has its own copy";
    EXPECT_EQ(first->cachedURL().pathExtension(), "png");
    EXPECT_EQ(sys::Data::contentsOf(first->cachedURL()), sys::Data::contentsOf(url));
    EXPECT_TRUE(fs::exists(image));
    struct stat st {};
    ASSERT_EQ(::stat(first->cachedURL().path().c_str(), &st), 0);
    // Cached copies are readable and writable by the owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Copies the desktop is done with go when the next one is made.
    const fs::path old = first->cachedURL().path();
    // Backdating by 48 hours is what marks the first copy as done. The second copy is still
    // recent, so it must survive the next attachment call.
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(48));
    sys::UNNotificationAttachment::attachment("imageAttachment", url);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(second->cachedURL().path()));
}

TEST_F(UNUserNotificationCenterTest, filesThatCannotBeAttachedAreRefused) {
    const auto text = writeFile("notes.png", "not an image at all");
    const auto empty = writeFile("empty.png", "");
    const auto big = home() / "big.png";
    {
        // A PNG signature, then far too much.
        std::ofstream out(big, std::ios::binary);
        out << "\x89PNG\r\n\x1a\n";
    }
    // The file is one byte over maximumImageSize. It starts with a valid PNG signature, so only
    // its size can reject it.
    fs::resize_file(big, sys::UNNotificationAttachment::maximumImageSize + 1);
    const auto pipe = home() / "pipe.png";
    // A FIFO exists on disk, but opening it for reading would wait for a writer, so the check must
    // not open it that way.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    struct Case {
        const char* label;
        sys::URL url;
        long code;
    };
    // Missing files, web links, folders and pipes are invalid URLs. Zero-length and oversized
    // files have an invalid size. Content that is not an image is an unrecognized type despite the
    // .png name.
    const Case cases[] = {
        {"a web link", *sys::URL::string("https://example.com/a.png"), sys::UNErrorCode::attachmentInvalidURL},
        {"a missing file", sys::URL::fileURLWithPath((home() / "gone.png").string()), sys::UNErrorCode::attachmentInvalidURL},
        {"a folder", sys::URL::fileURLWithPath(home().string()), sys::UNErrorCode::attachmentInvalidURL},
        {"a pipe, which must not block", sys::URL::fileURLWithPath(pipe.string()), sys::UNErrorCode::attachmentInvalidURL},
        {"an empty file", sys::URL::fileURLWithPath(empty.string()), sys::UNErrorCode::attachmentInvalidFileSize},
        {"a file too large", sys::URL::fileURLWithPath(big.string()), sys::UNErrorCode::attachmentInvalidFileSize},
        {"text named like an image", sys::URL::fileURLWithPath(text.string()), sys::UNErrorCode::attachmentUnrecognizedType},
    };
    for (const auto& c : cases) {
        try {
            sys::UNNotificationAttachment::attachment("imageAttachment", c.url);
            // Reached only if attachment() returns; every case expects it to throw.
            ADD_FAILURE() << c.label << " was attached";
        } catch (const sys::Error& error) {
            EXPECT_EQ(error.domain(), sys::UNErrorDomain) << c.label;
            EXPECT_EQ(error.code(), c.code) << c.label;
        }
    }
    // The cache folder may be absent or empty, but it must hold no copy of any refused file.
    EXPECT_FALSE(fs::exists(cacheFolder()) && !fs::is_empty(cacheFolder())) << "nothing was copied";
}

TEST_F(UNUserNotificationCenterTest, aDesktopThatRefusesIsReportedToTheCompletion) {
    // The backend refuses to post, so the completion gets a notificationsNotAllowed error instead
    // of nullptr.
    platform->services()->setPostAnswer(false);
    sys::UNNotificationContent content;
    content.title = "Hello";
    auto error = add(content);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain(), sys::UNErrorDomain);
    EXPECT_EQ(error->code(), sys::UNErrorCode::notificationsNotAllowed);
}

TEST_F(UNUserNotificationCenterTest, withoutADesktopTheAnswersAreNeutral) {
    sys::PlatformIntegration::install(std::make_shared<sys::HeadlessIntegration>());
    std::promise<bool> granted;
    auto answer = granted.get_future();
    // The options are passed as a plain integer here. Headless, authorisation is denied without an
    // error.
    UNUserNotificationCenter::current().requestAuthorization(7, [&](bool ok, sys::ErrorPtr error) {
        EXPECT_EQ(error, nullptr);
        granted.set_value(ok);
    });
    EXPECT_FALSE(waitFor(answer));

    ::testing::internal::CaptureStderr();
    sys::UNNotificationContent content;
    content.title = "Hello";
    auto error = add(content);
    const auto log = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code(), sys::UNErrorCode::notificationsNotAllowed);
    // The log quotes the title of the notification that could not be shown.
    EXPECT_EQ(log, "notifications: no desktop to show \"Hello\"\n");
}

}  // namespace
