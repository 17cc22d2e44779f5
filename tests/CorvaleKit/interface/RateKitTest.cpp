/*
 * Checks when RateKit asks for a review, what the prompt looks like, what each answer does and
 * when openReview opens the review page, using the alerts and opened URLs that the kit fixture
 * records. SetUp registers the product on the store channel before each test. The ask helper sets
 * the launch counter, queues an answer, asks, runs the main queue, and checks that its result
 * matches whether an alert was recorded. The tests change the counter, the answer, the
 * registration, the store host and the release channel to reach each branch.
 */
#include "CorvaleKit/interface/RateKit.h"

#include <gtest/gtest.h>

#include "CorvaleKit/foundation/CorvaleApp.h"
#include "CorvaleKit/foundation/KText.h"
#include "CorvaleKit/foundation/KitAlertTexts.h"
#include "CorvaleKit/foundation/KitDefaults.h"
#include "System/AppKit/WorkspaceRecorder.h"
#include "tests/CorvaleKit/KitFixture.h"

namespace {

using corvale::CorvaleApp;
using corvale::KitDefaults;
using corvale::MyAppsId;
using corvale::RateKit;

// The exact text opened() must hold after a review is requested while the product is registered as
// SetUp leaves it.
constexpr const char* kReviewPage = "https://apps.apple.com/app/id6472015384?action=write-review";

class RateKitTest : public corvale::test::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        // Each test starts with the product registered for the store channel, which openReview
        // needs to build the review page.
        CorvaleApp::landedCorvale(MyAppsId::lumeno, corvale::ReleaseChannel::appstore);
    }

    // Sets the launch counter, asks, and tells whether the prompt was asked of the person,
    // who answers "Later".
    bool ask(std::int64_t launches, bool isLongTerm, const std::shared_ptr<sys::NSWindow>& window) {
        // The counter is set before asking because the prompt shows only when it equals an entry
        // in the matching list.
        KitDefaults::corvale_startup().set(launches);
        responder().clear();
        // Answer 1001 is the second button, Later, which leaves the rated flag alone so later asks
        // can still show.
        responder().answerAlert(sys::AlertAnswer{1001, std::nullopt});
        const bool answered = RateKit::askRateIfDeepUser(window, "Lumeno", isLongTerm);
        // The answer is handled on the main queue, so it is run before the alerts are checked.
        settleMainQueue();
        EXPECT_EQ(answered, !alerts().empty()) << "at " << launches;
        return answered;
    }
    static std::vector<std::string> opened() {
        std::vector<std::string> urls;
        auto recorder = std::dynamic_pointer_cast<sys::WorkspaceRecorder>(sys::PlatformIntegration::current()->workspace());
        for (const auto& url : recorder->openedURLs()) urls.push_back(url.absoluteString());
        return urls;
    }
};

// The cases trace both lists: 7 shows only short term, 10 only long term, 47 and 90 in neither; 0
// matches only the long list, whose last entry is 0, and a negative count matches nothing.
TEST_F(RateKitTest, ThePromptShowsOnlyAtTheListedCounts) {
    auto window = makeWindow(false);
    EXPECT_EQ(corvale::shortTermLaunchCounts(), (std::vector<std::int64_t>{7, 17, 27, 37, 77}));
    EXPECT_EQ(corvale::longTermLaunchCounts(), (std::vector<std::int64_t>{10, 30, 50, 70, 0}));
    const struct {
        std::int64_t launches;
        bool longTerm;
        bool shown;
    } cases[] = {
        {7, false, true},   {8, false, false},  {17, false, true},  {77, false, true},  {47, false, false},
        {10, false, false}, {10, true, true},   {7, true, false},   {70, true, true},   {90, true, false},
        // A domain where no launch was ever counted meets the long list's last entry.
        {0, true, true},    {0, false, false},  {-7, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ask(c.launches, c.longTerm, window), c.shown)
            << c.launches << (c.longTerm ? " long term" : " short term");
    }
    // Without a window nothing is shown even at a listed count.
    EXPECT_FALSE(ask(7, false, nullptr));
    // The prompt is the kit's question in the system's look, as a sheet on the window.
    ASSERT_TRUE(ask(7, false, window));
    const auto prompt = alerts().front();
    EXPECT_EQ(prompt.messageText, corvale::corvaleTextDearUser());
    EXPECT_EQ(prompt.informativeText, corvale::corvaleTextCanYouGiveMeReview());
    EXPECT_EQ(prompt.buttons, (std::vector<std::string>{corvale::corvaleTextOK(), corvale::corvaleTextLater()}));
    EXPECT_EQ(prompt.style, sys::AlertRequest::Style::informational);
    EXPECT_EQ(prompt.presentation, sys::AlertRequest::Presentation::sheet);
    EXPECT_EQ(prompt.windowNumber, window->windowNumber());
    EXPECT_EQ(prompt.appearance, "");
}

TEST_F(RateKitTest, AgreeingOpensTheReviewPageOnceAndForAll) {
    auto window = makeWindow(false);
    // Answer 1000 is the first button, OK.
    responder().answerAlert(sys::AlertAnswer{1000, std::nullopt});
    KitDefaults::corvale_startup().set(7);
    ASSERT_TRUE(RateKit::askRateIfDeepUser(window, "Lumeno", false));
    // Right after the call the flag is still false; it is set only when settleMainQueue runs the
    // sheet's answer.
    EXPECT_FALSE(KitDefaults::corvale_rated().value()) << "the answer comes when the sheet ends";
    settleMainQueue();
    EXPECT_TRUE(KitDefaults::corvale_rated().value());
    EXPECT_EQ(opened(), std::vector<std::string>{kReviewPage});
    // Never again in this domain.
    EXPECT_FALSE(ask(17, false, window));
    EXPECT_FALSE(ask(10, true, window));
}

TEST_F(RateKitTest, LaterAndOtherAnswersChangeNothing) {
    auto window = makeWindow(false);
    const struct {
        long response;
        const char* line;
    } cases[] = {{1001, "cancel\n"}, {1002, "Other situation——default\n"}, {0, "Other situation——default\n"}};
    for (const auto& c : cases) {
        responder().clear();
        responder().answerAlert(sys::AlertAnswer{c.response, std::nullopt});
        // 27 is on the short list, so the prompt is shown in each round and the answer is the only
        // thing that varies.
        KitDefaults::corvale_startup().set(27);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(RateKit::askRateIfDeepUser(window, "Lumeno", false));
        settleMainQueue();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        EXPECT_FALSE(KitDefaults::corvale_rated().value());
        EXPECT_TRUE(opened().empty());
    }
    // So the prompt comes back at the next listed count.
    EXPECT_TRUE(ask(37, false, window));
}

TEST_F(RateKitTest, ReviewPageNeedsARegisteredProductAndAGoodAddress) {
    // With the product registered in SetUp, the page opens and no alert is recorded.
    RateKit::openReview();
    EXPECT_EQ(opened(), std::vector<std::string>{kReviewPage});
    EXPECT_TRUE(alerts().empty());

    // No product registered: the person is told, nothing opens.
    CorvaleApp::resetForTesting();
    RateKit::openReview();
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts().front().messageText, corvale::corvaleTextPleaseInitAppId());
    EXPECT_EQ(alerts().front().informativeText, "");
    EXPECT_EQ(alerts().front().buttons, std::vector<std::string>{corvale::KText::sysOK()});
    EXPECT_EQ(alerts().front().style, sys::AlertRequest::Style::warning);
    EXPECT_EQ(alerts().front().presentation, sys::AlertRequest::Presentation::applicationModal);
    EXPECT_EQ(opened().size(), 1u);

    // A store host that makes no URL: said once, nothing opens.
    CorvaleApp::landedCorvale(MyAppsId::lumeno, corvale::ReleaseChannel::appstore);
    // A host that makes no URL prints the line once and opens nothing more.
    CorvaleApp::setStoreWebHost("not a host");
    testing::internal::CaptureStdout();
    RateKit::openReview();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid URL\n");
    EXPECT_EQ(opened().size(), 1u);

    // A product sold directly has no store page to review on.
    CorvaleApp::setStoreWebHost("apps.apple.com");
    // A direct release channel prints a message and opens nothing, even with a host that would
    // give a URL.
    CorvaleApp::setReleaseChannel(corvale::ReleaseChannel::gumroad);
    testing::internal::CaptureStdout();
    RateKit::openReview();
    EXPECT_NE(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(opened().size(), 1u);
}

}  // namespace
