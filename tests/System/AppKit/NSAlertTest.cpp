/*
 * Tests NSAlert and the open and save panels against the fixture's responder. The responder
 * records every request and answers from a script queued beforehand. Modal calls block, return the
 * scripted code, and leave exactly one recorded request. Sheets and begin return at once; their
 * handler runs only when the main run loop is pumped. Open panels also filter the scripted paths
 * by their own settings before reporting them.
 */
#include "System/AppKit/NSAlert.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSOpenPanel.h"
#include "System/AppKit/NSTextField.h"
#include "System/AppKit/NSWindow.h"
#include "System/Dispatch/RunLoop.h"
#include "tests/System/AppKit/AppKitFixture.h"

using namespace sys;

namespace {

class NSAlertTest : public corvale::test::AppKitFixture {};

TEST_F(NSAlertTest, ModalAlertAsksTheResponderAndAnswersItsButton) {
    struct Case {
        const char* label;
        long scripted;
    };
    // runModal returns the scripted code unchanged, whichever of the three it is.
    for (const auto& c : {Case{"first", 1000}, Case{"second", 1001}, Case{"third", 1002}}) {
        // Clearing before each iteration means alerts() holds only this round's request, which the
        // size check of 1 depends on.
        responder().clear();
        responder().answerAlert(AlertAnswer{c.scripted, std::nullopt});
        NSAlert alert;
        alert.messageText = "Warning";
        alert.informativeText = "Delete?";
        alert.alertStyle = NSAlert::Style::critical;
        alert.appearanceName = "NSAppearanceNameDarkAqua";
        alert.addButton("Delete");
        alert.addButton("Cancel");
        alert.addButton("More");
        EXPECT_EQ(alert.runModal(), c.scripted) << c.label;
        auto asked = responder().alerts();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].messageText, "Warning");
        EXPECT_EQ(asked[0].informativeText, "Delete?");
        EXPECT_EQ(asked[0].buttons, (std::vector<std::string>{"Delete", "Cancel", "More"}));
        EXPECT_EQ(asked[0].style, AlertRequest::Style::critical);
        EXPECT_EQ(asked[0].appearance, "NSAppearanceNameDarkAqua");
        // A modal run is recorded as application-modal; a sheet is recorded differently, as the
        // sheet test shows.
        EXPECT_EQ(asked[0].presentation, AlertRequest::Presentation::applicationModal);
    }
}

TEST_F(NSAlertTest, AnAlertWithoutButtonsHasTheSingleOKButton) {
    NSAlert alert;
    // No buttons were added and nothing special was scripted for this test, yet the request still
    // lists one "OK" button.
    EXPECT_EQ(alert.runModal(), 1000);
    EXPECT_EQ(responder().alerts().at(0).buttons, std::vector<std::string>{"OK"});
}

TEST_F(NSAlertTest, TextFieldAccessoryCarriesTheTypedText) {
    auto field = std::make_shared<NSTextField>(NSRect{{0, 0}, {200, 24}});
    field->setStringValue("draft");
    // The scripted answer carries an empty string as the text field's final value.
    responder().answerAlert(AlertAnswer{1000, ""});
    NSAlert alert;
    alert.accessoryView = field;
    alert.addButton("OK");
    alert.addButton("Cancel");
    EXPECT_EQ(alert.runModal(), 1000);
    // The request carries the text the field held before the alert ran.
    EXPECT_EQ(responder().alerts().at(0).textField, std::optional<std::string>("draft"));
    // After runModal, the answer's text has been written back into the accessory field.
    EXPECT_EQ(field->stringValue(), "");  // cleared by the person
}

TEST_F(NSAlertTest, SheetReturnsAtOnceAndAnswersOnTheMainQueue) {
    auto window = NSWindow::make(NSRect{{0, 0}, {400, 300}}, NSWindowStyleMask::titled);
    responder().answerAlert(AlertAnswer{1001, std::nullopt});
    long response = 0;
    {
        // The alert is destroyed before the run loop turns. The handler still fires later, so the
        // pending sheet must not depend on the NSAlert object staying alive.
        NSAlert alert;  // gone before the sheet is answered
        alert.addButton("OK");
        alert.addButton("Later");
        alert.beginSheetModal(*window, [&](long r) { response = r; });
    }
    // Before the run loop is pumped, neither the handler nor even the request has happened.
    EXPECT_EQ(response, 0);
    EXPECT_TRUE(responder().alerts().empty());
    // runUntil returns false if five seconds pass without the handler setting a response; ASSERT
    // then stops the test instead of reading a stale value.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return response != 0; }, std::chrono::seconds(5)));
    EXPECT_EQ(response, 1001);
    auto asked = responder().alerts().at(0);
    EXPECT_EQ(asked.presentation, AlertRequest::Presentation::sheet);
    // The sheet request is tied to its window by the window's number.
    EXPECT_EQ(asked.windowNumber, window->windowNumber());
}

class PanelTest : public corvale::test::AppKitFixture {
protected:
    void SetUp() override {
        AppKitFixture::SetUp();
        std::filesystem::create_directories(home() / "pictures");
        writeFile("pictures/a.png", "a");
        writeFile("pictures/b.png", "b");
        // The symlink points at a.png, so the resolvesAliases cases can tell a resolved path from
        // a kept one.
        std::filesystem::create_symlink(home() / "pictures/a.png", home() / "link.png");
    }
    std::string path(const char* relative) { return (home() / relative).string(); }
};

TEST_F(PanelTest, OpenPanelHandsOnWhatItMayChoose) {
    struct Case {
        const char* label;
        bool files, folders, multiple, resolve;
        std::vector<std::string> chosen;    // relative to the home
        std::vector<std::string> expected;  // relative to the home
    };
    const Case cases[] = {
        {"one file", true, false, false, true, {"pictures/a.png"}, {"pictures/a.png"}},
        {"first of several without multiple selection", true, false, false, true,
         {"pictures/a.png", "pictures/b.png"}, {"pictures/a.png"}},
        {"several with multiple selection", true, false, true, true, {"pictures/a.png", "pictures/b.png"},
         {"pictures/a.png", "pictures/b.png"}},
        {"a link is resolved", true, false, false, true, {"link.png"}, {"pictures/a.png"}},
        {"a link is kept", true, false, false, false, {"link.png"}, {"link.png"}},
        {"a folder where only files may be chosen", true, false, false, true, {"pictures"}, {}},
        {"a folder where folders may be chosen", false, true, false, true, {"pictures"}, {"pictures"}},
        {"a file where only folders may be chosen", false, true, false, true, {"pictures/a.png"}, {}},
        {"a missing file", true, false, false, true, {"gone.png"}, {}},
    };
    for (const auto& c : cases) {
        // The response code 1 is scripted in every case; the paths are filled in from the case
        // below.
        PanelAnswer answer{1, {}};
        for (const auto& p : c.chosen) answer.paths.push_back(path(p.c_str()));
        responder().answerPanel(answer);
        NSOpenPanel panel;
        panel.canChooseFiles = c.files;
        panel.canChooseDirectories = c.folders;
        panel.allowsMultipleSelection = c.multiple;
        panel.resolvesAliases = c.resolve;
        long response = panel.runModal();
        std::vector<std::string> got, expected;
        for (const auto& url : panel.urls()) got.push_back(url.path());
        for (const auto& e : c.expected) {
            // When links are resolved, the expected path is canonicalised too. For example,
            // "link.png" becomes the real path of pictures/a.png, and any symlink in the home path
            // itself is resolved as well. When links are kept, the plain joined path is expected.
            expected.push_back(c.resolve ? std::filesystem::canonical(home() / e).string() : path(e.c_str()));
        }
        EXPECT_EQ(got, expected) << c.label;
        // Even though 1 was scripted, a case whose paths are all filtered out must return 0.
        // Examples are the missing gone.png and a folder when only files are allowed.
        EXPECT_EQ(response, expected.empty() ? 0 : 1) << c.label;
    }
}

TEST_F(PanelTest, OpenPanelRequestCarriesItsSettings) {
    NSOpenPanel panel;
    panel.canChooseDirectories = true;
    panel.allowsMultipleSelection = true;
    // UTType::type returns an optional, which is dereferenced here.
    panel.allowedContentTypes = {*UTType::type("public.png")};
    EXPECT_EQ(panel.runModal(), 0);  // the script cancels
    auto asked = responder().panels().at(0);
    EXPECT_EQ(asked.kind, PanelRequest::Kind::open);
    EXPECT_TRUE(asked.canChooseFiles);
    EXPECT_TRUE(asked.canChooseDirectories);
    EXPECT_TRUE(asked.allowsMultipleSelection);
    // The content types reach the request as their identifier strings.
    EXPECT_EQ(asked.allowedContentTypes, std::vector<std::string>{"public.png"});
    EXPECT_TRUE(panel.urls().empty());
}

TEST_F(PanelTest, SavePanelNamesOneAbsoluteFile) {
    responder().answerPanel(PanelAnswer{1, {"relative/name.txt"}});
    auto panel = std::make_shared<NSSavePanel>();
    // Nothing is stored for a relative path: the panel's url stays empty.
    EXPECT_EQ(panel->runModal(), 0);  // a relative answer is no answer
    EXPECT_FALSE(panel->url());

    responder().answerPanel(PanelAnswer{1, {path("notes.txt")}});
    panel->nameFieldStringValue = "notes.txt";
    // Level 3 shows up in the request as floating being true.
    panel->level = 3;
    long response = -1;
    // begin behaves like a sheet: it returns before the answer, and the handler runs on the main
    // run loop.
    panel->begin([&](long r) { response = r; });
    EXPECT_EQ(response, -1);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return response != -1; }, std::chrono::seconds(5)));
    EXPECT_EQ(response, 1);
    EXPECT_EQ(panel->url()->path(), path("notes.txt"));
    // Index 1 is used because the responder was not cleared, so the first, refused request is
    // still at index 0.
    auto asked = responder().panels().at(1);
    EXPECT_EQ(asked.kind, PanelRequest::Kind::save);
    EXPECT_EQ(asked.nameFieldValue, "notes.txt");
    EXPECT_TRUE(asked.floating);
    // This was never set on the panel, so the save request must turn it on by itself.
    EXPECT_TRUE(asked.canCreateDirectories);
}

}  // namespace
