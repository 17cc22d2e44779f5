/*
 * Tests the DocumentPicker view through a test responder that records panel requests and returns
 * canned answers. Raising the bound flag with the screen's button opens one panel for a single
 * file or folder of the given types. The answer either passes the chosen paths to the pick handler
 * or calls cancel, and the flag is lowered again afterwards. Asker builds the screen and Log keeps
 * what the handlers received. A flag that is already up when the view first appears opens no
 * panel.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CorvaleKit/interface/DocumentPicker.h"
#include "System/UI/Button.h"
#include "System/UI/Stacks.h"
#include "tests/CorvaleKit/KitFixture.h"
#include "tests/CorvaleKit/interface/InterfaceTestSupport.h"

namespace {

using namespace sys;
using corvale::test::text;

// cancels counts cancel calls; picked holds one entry per pick call, each the list of chosen
// paths.
struct Log {
    int cancels = 0;
    std::vector<std::vector<std::string>> picked;
};

// A picker bound to a flag the screen's button raises.
struct Asker {
    std::shared_ptr<Log> log;
    bool startPresented = false;
    State<bool> asking{false};
    View body() const {
        // The handlers capture the shared pointer by value, so they reach the same Log as the test
        // whichever copy of this Asker they came from.
        auto record = log;
        return VStack({View(corvale::DocumentPicker{asking.binding(),
                                                    {*UTType::type("public.image")},
                                                    [record] { ++record->cancels; },
                                                    [record](const std::vector<URL>& urls) {
                                                        std::vector<std::string> paths;
                                                        for (const auto& url : urls) paths.push_back(url.path());
                                                        record->picked.push_back(paths);
                                                    }}),
                       Button([this] { asking.set(true); }, text("ask")).accessibilityIdentifier("ask"),
                       text(asking.get() ? "asking" : "idle")});
    }
};

class DocumentPickerTest : public corvale::test::KitFixture {
protected:
    // The layout after the click lets the raised flag take effect, so the panel has run by the
    // time ask returns.
    void ask(ViewGraph& graph) {
        corvale::test::click(graph, "ask");
        graph.layout({300, 300});
    }
};

TEST_F(DocumentPickerTest, RaisingTheFlagRunsThePanelOnceAndLowersIt) {
    const auto chosen = std::filesystem::path(getenv("HOME")) / "photo.png";
    std::ofstream(chosen) << "x";
    const auto folder = std::filesystem::path(getenv("HOME")) / "Pictures";
    std::filesystem::create_directories(folder);

    auto log = std::make_shared<Log>();
    ViewGraph graph(Asker{log}, corvale::test::roundMeasurer());
    graph.layout({300, 300});
    EXPECT_TRUE(responder().panels().empty()) << "nothing asked while the flag is down";

    // An answer whose first field is 1 pairs with the paths it carries; 0 with no paths pairs with
    // exactly one cancel.
    const struct {
        const char* label;
        PanelAnswer answer;
        int cancels;
        std::vector<std::string> picked;
    } cases[] = {
        {"a file chosen", PanelAnswer{1, {chosen.string()}}, 0, {chosen.string()}},
        {"a folder chosen", PanelAnswer{1, {folder.string()}}, 0, {folder.string()}},
        {"cancelled", PanelAnswer{0, {}}, 1, {}},
    };
    for (const auto& c : cases) {
        *log = Log{};
        // Old requests are cleared and the answer is set before ask, because the panel runs during
        // ask.
        responder().clear();
        responder().answerPanel(c.answer);
        ask(graph);
        ASSERT_EQ(responder().panels().size(), 1u) << c.label;
        const auto& request = responder().panels()[0];
        EXPECT_TRUE(request.canChooseFiles) << c.label;
        EXPECT_TRUE(request.canChooseDirectories) << c.label;
        EXPECT_FALSE(request.allowsMultipleSelection) << c.label;
        EXPECT_EQ(request.allowedContentTypes, (std::vector<std::string>{"public.image"})) << c.label;
        // "idle" as the last text shows the picker lowered the flag after the panel closed.
        EXPECT_EQ(corvale::test::texts(graph.displayList()).back(), "idle") << c.label << ": the flag is down again";
        EXPECT_EQ(log->cancels, c.cancels) << c.label;
        // A cancel must not also reach the pick handler.
        if (c.picked.empty()) {
            EXPECT_TRUE(log->picked.empty()) << c.label;
        } else {
            ASSERT_EQ(log->picked.size(), 1u) << c.label;
            EXPECT_EQ(log->picked[0], c.picked) << c.label;
        }
    }
}

struct AlreadyAsking {
    State<bool> asking{true};
    View body() const {
        return View(corvale::DocumentPicker{asking.binding(), {}, [] {}, [](const std::vector<URL>&) {}});
    }
};

TEST_F(DocumentPickerTest, AFlagAlreadyUpWhenShownOpensNothing) {
    ViewGraph graph(AlreadyAsking{}, corvale::test::roundMeasurer());
    graph.layout({100, 100});
    // A second pass proves that a flag up from the start still opens nothing once the view has
    // settled.
    graph.layout({100, 100});
    EXPECT_TRUE(responder().panels().empty());
}

}  // namespace
