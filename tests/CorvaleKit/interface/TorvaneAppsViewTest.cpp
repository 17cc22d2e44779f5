/*
 * Tests the catalogue view: one card per MyAppsId, the header and greeting patterns translated by
 * the host's strings table, what each display place shows, the collapsed settings page before its
 * date, skipping of `unset` entries, callback order on download, card backgrounds against the
 * kit's light-scheme setting, screenshot taps and the standalone window. Cards are found by the
 * identifier "card-<rawValue>" and download buttons by "download-<rawValue>". show() lays out at
 * 1024 by 4000 by default, tall enough for the whole list.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CorvaleKit/foundation/CorvaleApp.h"
#include "CorvaleKit/foundation/KitDefaults.h"
#include "CorvaleKit/interface/TorvaneAppsView.h"
#include "CorvaleKit/interface/TorvaneAppsWin.h"
#include "System/AppKit/NSApplication.h"
#include "System/Foundation/Bundle.h"
#include "System/UI/NSHostingView.h"
#include "tests/CorvaleKit/KitFixture.h"
#include "tests/CorvaleKit/interface/InterfaceTestSupport.h"

namespace {

using namespace sys;
using corvale::MyAppsId;
using corvale::TorvaneAppsView;
using corvale::TorvaneAppsViewDisplayPlace;
using Place = TorvaneAppsViewDisplayPlace;
using corvale::TorvaneAppsTexts;

// Every product of the catalogue, `unset` left out.
std::vector<MyAppsId> products() {
    // Collects every case in allCases order except `unset`.
    std::vector<MyAppsId> all;
    for (MyAppsId id : MyAppsId::allCases()) {
        if (id != MyAppsId::unset) all.push_back(id);
    }
    return all;
}

// Builds the accessibility identifier each card carries, from the entry's raw value.
std::string cardOf(MyAppsId id) { return "card-" + std::to_string(id.rawValue()); }

bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class TorvaneAppsViewTest : public corvale::test::KitFixture {
protected:
    // Takes the view by value and moves it into a new graph, which is laid out once before being
    // returned.
    std::unique_ptr<ViewGraph> show(TorvaneAppsView view, CGSize size = {1024, 4000}) {
        auto graph = std::make_unique<ViewGraph>(std::move(view), corvale::test::roundMeasurer());
        graph->layout(size);
        return graph;
    }
};

// With no date and its own window, each product gets a card, placed strictly below the previous
// one, with its name, subtitle and features texts. The header adds the title with its emoji
// prefix, the greeting with a colon, and the social block.
TEST_F(TorvaneAppsViewTest, EveryCatalogueEntryMakesACardWithItsTexts) {
    auto graph = show(TorvaneAppsView(products(), "", Place::singleWin, nullptr));
    auto texts = corvale::test::texts(graph->displayList());
    CGFloat lastTop = -1;
    for (MyAppsId id : products()) {
        auto card = graph->frame(cardOf(id));
        ASSERT_TRUE(card) << id.description();
        EXPECT_GT(card->origin.y, lastTop) << id.description() << ": cards in the catalogue's order";
        lastTop = card->origin.y;
        EXPECT_TRUE(contains(texts, id.cardName())) << id.description();
        EXPECT_TRUE(contains(texts, id.subtitleText())) << id.description();
        EXPECT_TRUE(contains(texts, id.featuresText())) << id.description();
        EXPECT_FALSE(id.subtitleText().empty());
    }
    EXPECT_TRUE(contains(texts, "🎠 " + TorvaneAppsTexts::maTextTorvaneApps()));
    EXPECT_TRUE(contains(texts, TorvaneAppsTexts::maTextDearUsers() + ":"));
    EXPECT_TRUE(graph->frame("promoSocial").has_value());
    // Icons and screenshots come from the kit bundle: one picture per icon and screenshot.
    std::size_t pictures = 0, expected = 0;
    // Counts image items in the whole display list.
    for (const auto& item : graph->displayList().items) pictures += std::holds_alternative<display::Image>(item) ? 1 : 0;
    // Each product adds its icon, plus every screenshot for a standard card form and one picture
    // for any other form; a standard entry with three screenshots adds 4.
    for (MyAppsId id : products()) expected += 1 + (id.cardForm() == corvale::MyAppsCardForm::standard ? id.screenshots().size() : 1);
    EXPECT_EQ(pictures, expected);
}

TEST_F(TorvaneAppsViewTest, TheHostsStringsTableTranslatesTheTitlePatternsWithTheirValues) {
    // A host application of its own (strings tables are read once per process and path),
    // carrying the kit bundle and a table that translates the patterns, not the formed texts:
    // the kit's value goes in where the translation puts it.
    const auto kitBundle = std::filesystem::path(Bundle::main().resourceURL()->path()) / "CorvaleKit_CorvaleKit.bundle";
    // The process id in the directory name keeps concurrent runs apart.
    const auto root = std::filesystem::temp_directory_path() / ("corvale-host-app-" + std::to_string(::getpid()));
    const auto app = root / "Host.app";
    std::filesystem::create_directories(app / "Contents/Resources/en.lproj");
    // A symlink lets the temporary app find the kit's resources at the path the kit looks them up.
    std::filesystem::create_directory_symlink(kitBundle, app / "Contents/Resources/CorvaleKit_CorvaleKit.bundle");
    // The table translates the two patterns, and also has an entry for the fully formed title. The
    // test checks that this last entry is never used.
    std::ofstream(app / "Contents/Resources/en.lproj/Localizable.strings")
        << "\"🎠 %@\" = \"%@ 🎠\";\n\"%@:\" = \"»%@«\";\n"
        << "\"🎠 " << TorvaneAppsTexts::maTextTorvaneApps() << "\" = \"formed, never looked up\";\n";
    corvale::test::useMainBundle(app, corvale::test::bundleIdentifierEntry(corvale::test::kKitTestAppIdentifier));
    auto graph = show(TorvaneAppsView(products(), "", Place::singleWin, nullptr));
    auto texts = corvale::test::texts(graph->displayList());
    // Restores the kit test app and deletes the temporary tree before any expectation runs.
    corvale::test::useKitTestApp();
    std::filesystem::remove_all(root);
    EXPECT_TRUE(contains(texts, TorvaneAppsTexts::maTextTorvaneApps() + " 🎠"));
    EXPECT_TRUE(contains(texts, "»" + TorvaneAppsTexts::maTextDearUsers() + "«"));
    EXPECT_FALSE(contains(texts, "formed, never looked up"));
    for (MyAppsId id : products()) EXPECT_TRUE(contains(texts, id.cardName())) << id.description();
}

// Own window and settings page (with a past date) show header, intro and features. tiny hides all
// three, and tinyWithFeatures shows intro and features without the header. The subtitle shows in
// every place.
TEST_F(TorvaneAppsViewTest, ThePlaceDecidesWhatShows) {
    const struct {
        const char* label;
        Place place;
        bool header, intro, features;
    } cases[] = {
        {"its own window", Place::singleWin, true, true, true},
        {"settings page after the day", Place::pref, true, true, true},
        {"compact list", Place::tiny, false, false, false},
        {"compact list with texts", Place::tinyWithFeatures, false, true, true},
    };
    // Two entries, held in variables named standard and single; both must follow the place's
    // features rule.
    const MyAppsId standard = MyAppsId::lumeno, single = MyAppsId::marquin;
    for (const auto& c : cases) {
        auto graph = show(TorvaneAppsView({standard, single}, "2001-01-01", c.place, nullptr));
        auto texts = corvale::test::texts(graph->displayList());
        EXPECT_EQ(graph->frame("promoTitle").has_value(), c.header) << c.label;
        EXPECT_EQ(contains(texts, TorvaneAppsTexts::maTextMyPrinciple()), c.intro) << c.label;
        EXPECT_EQ(contains(texts, standard.featuresText()), c.features) << c.label;
        EXPECT_EQ(contains(texts, single.featuresText()), c.features) << c.label;
        EXPECT_TRUE(contains(texts, single.subtitleText())) << c.label;
    }
}

// With a date far in the future, the settings page shows only the header and an expand button: no
// cards, no intro and no social block. Clicking expand and laying out again shows all of them and
// removes the button.
TEST_F(TorvaneAppsViewTest, BeforeTheDayTheSettingsPageShowsOnlyTheHeaderUntilExpanded) {
    auto graph = show(TorvaneAppsView(products(), "2999-01-01", Place::pref, nullptr));
    auto texts = corvale::test::texts(graph->displayList());
    EXPECT_FALSE(graph->frame(cardOf(MyAppsId::lumeno)));
    EXPECT_FALSE(contains(texts, TorvaneAppsTexts::maTextMyPrinciple()));
    ASSERT_TRUE(graph->frame("promoExpand"));
    EXPECT_FALSE(graph->frame("promoSocial"));
    const CGFloat collapsedGap = graph->frame("promoTitle")->origin.y;

    corvale::test::click(*graph, "promoExpand");
    graph->layout({1024, 4000});
    EXPECT_TRUE(graph->frame(cardOf(MyAppsId::lumeno)));
    EXPECT_TRUE(graph->frame("promoSocial"));
    EXPECT_FALSE(graph->frame("promoExpand"));
    EXPECT_TRUE(contains(corvale::test::texts(graph->displayList()), TorvaneAppsTexts::maTextMyPrinciple()));
    (void)collapsedGap;
}

// An empty list still shows the intro. An `unset` entry gets no card, and the other cards land at
// the same y as in a list without it, wherever and however often `unset` appears.
TEST_F(TorvaneAppsViewTest, AnEmptyListOrAnUnsetEntryMakesNoCard) {
    auto empty = show(TorvaneAppsView({}, "", Place::singleWin, nullptr));
    EXPECT_TRUE(contains(corvale::test::texts(empty->displayList()), TorvaneAppsTexts::maTextMyPrinciple()));
    auto withUnset = show(TorvaneAppsView({MyAppsId::unset, MyAppsId::velloq}, "", Place::tiny, nullptr));
    EXPECT_FALSE(withUnset->frame(cardOf(MyAppsId::unset)));
    ASSERT_TRUE(withUnset->frame(cardOf(MyAppsId::velloq)));
    // Nor any place: each card stands where it stands without the `unset` entries.
    struct Case {
        const char* label;
        std::vector<MyAppsId> apps;
    };
    const Case cases[] = {
        {"first", {MyAppsId::unset, MyAppsId::velloq, MyAppsId::marquin}},
        {"between", {MyAppsId::velloq, MyAppsId::unset, MyAppsId::marquin}},
        {"twice", {MyAppsId::unset, MyAppsId::velloq, MyAppsId::unset, MyAppsId::unset, MyAppsId::marquin, MyAppsId::unset}},
    };
    auto plain = show(TorvaneAppsView({MyAppsId::velloq, MyAppsId::marquin}, "", Place::tiny, nullptr));
    for (const auto& c : cases) {
        auto graph = show(TorvaneAppsView(c.apps, "", Place::tiny, nullptr));
        for (MyAppsId id : {MyAppsId(MyAppsId::velloq), MyAppsId(MyAppsId::marquin)}) {
            EXPECT_EQ(graph->frame(cardOf(id))->origin.y, plain->frame(cardOf(id))->origin.y) << c.label << " " << id.description();
        }
    }
}

TEST_F(TorvaneAppsViewTest, DownloadCallsTheCallbackThenOpensTheStorePage) {
    std::vector<std::string> events;
    // Records, for each callback, how many URLs had been opened at that moment.
    auto graph = show(TorvaneAppsView(products(), "", Place::singleWin, [&events](MyAppsId id) {
        events.push_back("callback " + std::to_string(id.rawValue()) + " opened " +
                         std::to_string(corvale::test::openedURLs().size()));
    }));
    for (MyAppsId id : products()) {
        corvale::test::click(*graph, "download-" + std::to_string(id.rawValue()));
    }
    auto opened = corvale::test::openedURLs();
    ASSERT_EQ(opened.size(), products().size());
    ASSERT_EQ(events.size(), products().size());
    // URLs are opened in product order and match getAppStoreURL. A count of i at the i-th callback
    // shows the callback ran before its own page opened.
    for (std::size_t i = 0; i < opened.size(); ++i) {
        EXPECT_EQ(opened[i], corvale::CorvaleApp::getAppStoreURL(products()[i])->absoluteString());
        EXPECT_EQ(events[i], "callback " + std::to_string(products()[i].rawValue()) + " opened " + std::to_string(i))
            << "the callback comes before the page opens";
    }
}

// Cards are filled with black, and the test reads those fills' alpha: 0.2 by default and 0.05 once
// the kit's light-scheme setting is true. Changing the setting alone marks the graph as needing a
// pass.
TEST_F(TorvaneAppsViewTest, CardBackgroundsFollowTheLightSchemeSetting) {
    auto graph = show(TorvaneAppsView({MyAppsId::lumeno, MyAppsId::quillet}, "", Place::tiny, nullptr));
    auto cardAlphas = [&] {
        std::vector<double> alphas;
        for (const auto& item : graph->displayList().items) {
            auto* fill = std::get_if<display::FillShape>(&item);
            if (fill && fill->color.red == 0 && fill->color.green == 0 && fill->color.blue == 0 && fill->color.alpha > 0)
                alphas.push_back(fill->color.alpha);
        }
        return alphas;
    };
    EXPECT_EQ(cardAlphas(), (std::vector<double>{0.2, 0.2}));
    corvale::KitDefaults::color_scheme_light().set(true);
    ASSERT_TRUE(graph->needsPass());
    graph->layout({1024, 4000});
    EXPECT_EQ(cardAlphas(), (std::vector<double>{0.05, 0.05}));
}

TEST_F(TorvaneAppsViewTest, ATappedScreenshotOpensItsFile) {
    auto graph = show(TorvaneAppsView({MyAppsId::tessary}, "", Place::tiny, nullptr));
    CGRect card = *graph->frame(cardOf(MyAppsId::tessary));
    // The first screenshot starts after the icon, at the bottom of the details column.
    std::optional<CGRect> shot;
    for (const auto& item : graph->displayList().items) {
        auto* image = std::get_if<display::Image>(&item);
        // The first image wider than tall is taken as the first screenshot; the icon is not wider
        // than tall, so it is skipped.
        if (image && image->rect.size.width > image->rect.size.height && !shot) shot = image->rect;
    }
    ASSERT_TRUE(shot);
    // The screenshot begins more than 64 points right of the card's left edge, past the icon.
    EXPECT_GT(shot->origin.x, card.origin.x + 64);
    // A press and release 5 points inside the screenshot count as a tap; exactly one URL, naming
    // the first screenshot's file, is opened.
    graph->mouseDown({shot->origin.x + 5, shot->origin.y + 5});
    graph->mouseUp({shot->origin.x + 5, shot->origin.y + 5});
    auto opened = corvale::test::openedURLs();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("md-tessary-1.webp"), std::string::npos) << opened[0];
}

TEST_F(TorvaneAppsViewTest, TheWindowIsOpenedAsAnApplicationWould) {
    // Stdout is captured so the closing message can be checked after performClose.
    testing::internal::CaptureStdout();
    corvale::CorvaleAppViews::openMoreOfMyAppsWin(products());
    auto windows = NSApplication::shared().windows();
    ASSERT_EQ(windows.size(), 1u);
    auto window = std::dynamic_pointer_cast<corvale::TorvaneAppsWin>(windows[0]);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->title(), "Torvane Apps");
    // The content area is 1024 by 720, and the window is key and not released when closed.
    EXPECT_EQ(window->contentRect(window->frame()).size, (NSSize{1024, 720}));
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_FALSE(window->isReleasedWhenClosed());
    auto hosting = std::dynamic_pointer_cast<NSHostingView>(window->contentView());
    ASSERT_TRUE(hosting);
    // Forces the hosting view's layout so its graph has frames to look up.
    hosting->layoutSubtreeIfNeeded();
    EXPECT_TRUE(hosting->graph().frame(cardOf(MyAppsId::nimbrel)));
    window->performClose();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("windowWillClose\n"), std::string::npos);
}

}  // namespace
