/*
 * Tests the main content view laid out in a fixed 900 by 800 frame with a rounding measurer: its
 * text lines, its Return key handling and its outlined features box. Text is read from the
 * laid-out display list. Opened settings addresses are read from the recording integration when
 * that is the current one, and are otherwise empty.
 */
#include "Lumeno/ContentView.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "System/AppKit/NSEvent.h"
#include "System/AppKit/RecordingIntegration.h"
#include "System/UI/Views.h"
#include "tests/CorvaleKit/KitFixture.h"
#include "tests/System/UI/UITestSupport.h"

namespace {

using namespace sys;

class ContentViewTest : public corvale::test::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        // Minimum and maximum are pinned, so layout lands at exactly 900 by 800 whatever size the
        // view would ask for.
        graph = std::make_unique<ViewGraph>(View(lumeno::ContentView()).frame(FrameBounds().minWidth(900).maxWidth(900).minHeight(800).maxHeight(800)),
                                            corvale::test::roundMeasurer());
        graph->layout({900, 800});
    }
    std::vector<std::string> shown() { return corvale::test::texts(graph->displayList()); }
    // Falls back to an empty list when the current integration is not a recording one, so the
    // Return test then fails on the count instead of crashing.
    std::vector<URL> settingsOpened() {
        auto recording = std::dynamic_pointer_cast<RecordingIntegration>(PlatformIntegration::current());
        return recording ? recording->services()->settingsAddresses() : std::vector<URL>{};
    }

    std::unique_ptr<ViewGraph> graph;
};

TEST_F(ContentViewTest, FeaturesAreFiveNumberedLinesOfTheirOwn) {
    auto texts = shown();
    // Without the application's tables the keys show as themselves.
    const char* lines[] = {"1. textInsideFinderSelectFilesThen", "2. textSupportSuperResolutionAiEnh",
                           "3. textSupportAnimateGifToAnimateW", "4. textQuickRivelleDataToClipboa",
                           "5. textQuickGetImageHtmlBase64Code"};
    auto at = texts.begin();
    for (const char* line : lines) {
        // Each search starts where the previous line was found, so the five lines must appear in
        // this order, with other text allowed between them.
        at = std::find(at, texts.end(), line);
        ASSERT_NE(at, texts.end()) << line << " in order";
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(), "textActiveGuide"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Features"), texts.end());
}

TEST_F(ContentViewTest, ReturnPressesTheSettingsButton) {
    NSEvent returnKey;
    returnKey.keyCode = NSEvent::KeyCode::returnKey;
    returnKey.characters = "\r";
    // keyDown must report the key as handled.
    EXPECT_TRUE(graph->keyDown(returnKey));
    auto opened = settingsOpened();
    ASSERT_EQ(opened.size(), 1u);
    // Which address depends on the system's version; every one leads to the quick-action page.
    const std::string address = opened[0].absoluteString();
    EXPECT_TRUE(address == "file:///System/Library/PreferencePanes/Extensions.prefPane" ||
                address.rfind("x-apple.systempreferences:", 0) == 0)
        << address;
}

TEST_F(ContentViewTest, TheFeaturesBoxIsOutlinedInWhiteAtTenPercentByDefault) {
    bool outlined = false;
    for (const auto& item : graph->displayList().items) {
        auto* stroke = std::get_if<display::StrokeShape>(&item);
        // White at ten percent opacity. Requiring a width over 800 singles out the box spanning
        // the 900-wide view from smaller stroked shapes.
        if (stroke && stroke->color == RGBA{1, 1, 1, 0.1} && stroke->rect.size.width > 800) outlined = true;
    }
    EXPECT_TRUE(outlined);
}

}  // namespace
