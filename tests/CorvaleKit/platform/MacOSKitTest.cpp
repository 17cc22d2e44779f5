/*
 * Tests MacOSKit's alert, confirm and prompt dialogs through a kit fixture whose scripted
 * responder records each AlertRequest and returns queued answers. Asked collects what one case
 * expects of a request. Each test compares it with the recorded requests after running the main
 * loop, because sheets and calls from other threads are presented later. The tests cover texts,
 * buttons, style, sheet or modal presentation, the target window and the appearance under both
 * colour schemes. They also cover how responses become confirm results and callbacks, the printed
 * response of a sheet without a callback, the need for a key window, the prompt's field text, and
 * alerts raised on a worker thread.
 */
#include "CorvaleKit/platform/MacOSKit.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CorvaleKit/foundation/AppError.h"
#include "CorvaleKit/foundation/KText.h"
#include "CorvaleKit/foundation/KitDefaults.h"
#include "tests/CorvaleKit/KitFixture.h"

namespace {

using corvale::KText;
using corvale::MacOSKit;
using sys::AlertAnswer;
using sys::AlertRequest;
using Style = AlertRequest::Style;
using Presentation = AlertRequest::Presentation;

class MacOSKitTest : public corvale::test::KitFixture {};

// What one operation asks, whichever way it gets to the person.
struct Asked {
    Style style;
    std::string message, informative;
    std::vector<std::string> buttons;
    Presentation presentation;
    bool onWindow;  // a sheet on the given window, or on the key window
    // Set only for promptInput, which offers a text field prefilled with its default.
    std::optional<std::string> textField;
};

// Every dialog is run under both colour schemes. Dialogs without a window or callback are
// application-modal. Dialogs given a window, or a callback that needs the key window, become
// sheets on that window. alertError without a window uses the error text as the message. With a
// window it uses sysError as the title and the error text as the informative text.
TEST_F(MacOSKitTest, EveryDialogAsksItsTextsButtonsStyleAndTheKitsLook) {
    auto window = makeWindow(true);
    const corvale::AppError error("Disk full");
    const std::string ok = KText::sysOK(), cancel = KText::sysCancel();
    const struct Case {
        const char* label;
        std::function<void()> call;
        Asked asked;
    } cases[] = {
        {"alert(title:msg:)", [] { MacOSKit::alert("Title", "Message"); },
         {Style::informational, "Title", "Message", {ok}, Presentation::applicationModal, false, {}}},
        {"alertInfo(title:msg:)", [] { MacOSKit::alertInfo("Title", "Message"); },
         {Style::informational, "Title", "Message", {ok}, Presentation::applicationModal, false, {}}},
        {"alertInfo(window:title:msg:)", [&] { MacOSKit::alertInfo(*window, "Title", "Message"); },
         {Style::informational, "Title", "Message", {ok}, Presentation::sheet, true, {}}},
        {"alert(window:title:msg:)", [&] { MacOSKit::alert(*window, "Title", "Message"); },
         {Style::critical, "Title", "Message", {ok}, Presentation::sheet, true, {}}},
        {"alert(window:title:msg:callback:)", [&] { MacOSKit::alert(*window, "Title", "Message", [] {}); },
         {Style::critical, "Title", "Message", {ok}, Presentation::sheet, true, {}}},
        {"alertError(err:)", [&] { MacOSKit::alertError(error); },
         {Style::critical, "Disk full", "", {ok}, Presentation::applicationModal, false, {}}},
        {"alertError(window:err:)", [&] { MacOSKit::alertError(*window, error); },
         {Style::critical, KText::sysError(), "Disk full", {ok}, Presentation::sheet, true, {}}},
        {"alertError(window:err:callback:)", [&] { MacOSKit::alertError(*window, error, [] {}); },
         {Style::critical, KText::sysError(), "Disk full", {ok}, Presentation::sheet, true, {}}},
        {"alert(msg:callback:)", [] { MacOSKit::alert("Message", [] {}); },
         {Style::informational, "", "Message", {ok}, Presentation::sheet, true, {}}},
        {"alertInfoCallback(msg:callback:)", [] { MacOSKit::alertInfoCallback("Message", [] {}); },
         {Style::informational, "", "Message", {ok}, Presentation::sheet, true, {}}},
        {"confirm(msg:)", [] { MacOSKit::confirm("Message"); },
         {Style::informational, "", "Message", {ok, cancel}, Presentation::applicationModal, false, {}}},
        {"confirm(msg:callback:)", [] { MacOSKit::confirm("Message", [] {}); },
         {Style::informational, "", "Message", {ok, cancel}, Presentation::sheet, true, {}}},
        {"confirm(messageText:...)", [] { MacOSKit::confirm("Title", "Message", "Go", "Stay"); },
         {Style::warning, "Title", "Message", {"Go", "Stay"}, Presentation::applicationModal, false, {}}},
        {"confirmWarnning", [] { MacOSKit::confirmWarnning("Message", "Go"); },
         {Style::warning, KText::sysWarnning(), "Message", {"Go", cancel}, Presentation::applicationModal, false, {}}},
        {"confirmAreYouSure", [] { MacOSKit::confirmAreYouSure("Message", "Go"); },
         {Style::warning, KText::sysAreYouSure(), "Message", {"Go", cancel}, Presentation::applicationModal, false,
          {}}},
        {"confirmDel(informativeText:)", [] { MacOSKit::confirmDel("Message"); },
         {Style::warning, KText::sysWarnning(), "Message", {KText::sysDelete(), cancel}, Presentation::applicationModal,
          false, {}}},
        {"confirmDel()", [] { MacOSKit::confirmDel(); },
         {Style::informational, "", KText::sysDelete() + "?", {ok, cancel}, Presentation::applicationModal, false, {}}},
        {"promptInput", [] { MacOSKit::promptInput("Title", "Describe", "draft"); },
         {Style::informational, "Title", "Describe", {ok, cancel}, Presentation::applicationModal, false, "draft"}},
    };
    // The appearance follows KitDefaults color_scheme_light: Aqua when it is true, DarkAqua when
    // it is false.
    for (bool light : {false, true}) {
        corvale::KitDefaults::color_scheme_light().set(light);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (light ? ", light" : ", dark"));
            // Clearing before each case makes the single recorded request this case's own.
            responder().clear();
            c.call();
            ASSERT_TRUE(runMainLoopUntil([&] { return !alerts().empty(); }));
            // Settling after the request appears lets the sheet's completion run, so no later case
            // sees a leftover request.
            settleMainQueue();
            ASSERT_EQ(alerts().size(), 1u);
            const AlertRequest asked = alerts().front();
            EXPECT_EQ(asked.style, c.asked.style);
            EXPECT_EQ(asked.messageText, c.asked.message);
            EXPECT_EQ(asked.informativeText, c.asked.informative);
            EXPECT_EQ(asked.buttons, c.asked.buttons);
            EXPECT_EQ(asked.presentation, c.asked.presentation);
            // A window number of 0 means the request was not attached to any window.
            EXPECT_EQ(asked.windowNumber, c.asked.onWindow ? window->windowNumber() : 0);
            EXPECT_EQ(asked.textField, c.asked.textField);
            EXPECT_EQ(asked.appearance, light ? "NSAppearanceNameAqua" : "NSAppearanceNameDarkAqua");
        }
    }
    // The texts are the kit's own English ones.
    EXPECT_EQ(ok, "OK");
    EXPECT_EQ(cancel, "Cancel");
}

// A confirmation returns false only for response 1001, the second button. The other answers, 1000,
// 1002, -1000 and 0, all give true, so even response 0 confirms.
TEST_F(MacOSKitTest, ConfirmationsAreTrueUnlessTheSecondButtonEndedThem) {
    auto window = makeWindow(true);
    const struct {
        const char* label;
        std::function<bool()> ask;
    } confirmations[] = {
        {"confirm(msg:)", [] { return MacOSKit::confirm("Go on?"); }},
        {"confirm(messageText:...)", [] { return MacOSKit::confirm("Title", "Go on?", "Go", "Stay"); }},
        {"confirmWarnning", [] { return MacOSKit::confirmWarnning("Go on?", "Go"); }},
        {"confirmAreYouSure", [] { return MacOSKit::confirmAreYouSure("Go on?", "Go"); }},
        {"confirmDel(informativeText:)", [] { return MacOSKit::confirmDel("Go on?"); }},
        {"confirmDel()", [] { return MacOSKit::confirmDel(); }},
    };
    const struct {
        long response;
        bool result;
    } answers[] = {{1000, true}, {1001, false}, {1002, true}, {-1000, true}, {0, true}};
    for (const auto& confirmation : confirmations) {
        for (const auto& answer : answers) {
            // The answer is queued before the call, so the modal confirm returns at once with a
            // result based on it.
            responder().answerAlert(AlertAnswer{answer.response, std::nullopt});
            EXPECT_EQ(confirmation.ask(), answer.result) << confirmation.label << " answered " << answer.response;
        }
    }
}

// A confirm sheet runs its callback for any response except 1001. Alert and error sheets run
// theirs for every response. None runs before the sheet is answered.
TEST_F(MacOSKitTest, SheetCallbacksRunAsEachOperationPromises) {
    auto window = makeWindow(true);
    struct Case {
        const char* label;
        std::function<void(std::function<void()>)> begin;
        long response;
        bool called;
    };
    auto confirmSheet = [](std::function<void()> callback) { MacOSKit::confirm("Go on?", std::move(callback)); };
    auto alertSheet = [&](std::function<void()> callback) { MacOSKit::alert(*window, "T", "M", std::move(callback)); };
    auto keyAlert = [](std::function<void()> callback) { MacOSKit::alert("M", std::move(callback)); };
    auto errorSheet = [&](std::function<void()> callback) {
        MacOSKit::alertError(*window, std::runtime_error("failed"), std::move(callback));
    };
    const Case cases[] = {
        {"confirm OK", confirmSheet, 1000, true},
        {"confirm Cancel", confirmSheet, 1001, false},
        {"confirm third", confirmSheet, 1002, true},
        {"alert OK", alertSheet, 1000, true},
        {"alert other", alertSheet, 1001, true},
        {"key-window alert", keyAlert, 1002, true},
        {"error sheet", errorSheet, 1001, true},
    };
    for (const auto& c : cases) {
        responder().clear();
        responder().answerAlert(AlertAnswer{c.response, std::nullopt});
        int calls = 0;
        c.begin([&calls] { ++calls; });
        // Zero calls here shows that beginning a sheet returns before the sheet is answered.
        EXPECT_EQ(calls, 0) << c.label << ": a sheet returns before it is answered";
        ASSERT_TRUE(runMainLoopUntil([&] { return !alerts().empty(); })) << c.label;
        settleMainQueue();
        EXPECT_EQ(calls, c.called ? 1 : 0) << c.label;
    }
    // Any error's own description is shown.
    EXPECT_EQ(alerts().front().informativeText, "failed");
}

// The window is open but not key, and sheets on a given window are still shown. Without a
// callback, the response's name is printed on one line. Any unlisted value, such as 7, prints the
// default line. alertInfo and alert print the same text.
TEST_F(MacOSKitTest, SheetsWithoutCallbackPrintTheResponse) {
    auto window = makeWindow(false);
    const struct {
        long response;
        const char* line;
    } cases[] = {
        {1000, "NSApplication.ModalResponse.alertFirstButtonReturn"},
        {1001, "NSApplication.ModalResponse.alertSecondButtonReturn"},
        {1002, "NSApplication.ModalResponse.alertThirdButtonReturn"},
        {1, "NSApplication.ModalResponse.OK"},
        {0, "NSApplication.ModalResponse.cancel"},
        {-1000, "NSApplication.ModalResponse.stop"},
        {-1001, "NSApplication.ModalResponse.abort"},
        {-1002, "NSApplication.ModalResponse.`continue`"},
        {7, "Other situation——default"},
    };
    for (const auto& c : cases) {
        for (bool info : {true, false}) {
            responder().clear();
            responder().answerAlert(AlertAnswer{c.response, std::nullopt});
            testing::internal::CaptureStdout();
            if (info) MacOSKit::alertInfo(*window, "T", "M");
            else MacOSKit::alert(*window, "T", "M");
            runMainLoopUntil([&] { return !alerts().empty(); });
            settleMainQueue();
            EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(c.line) + "\n") << c.response;
        }
    }
}

// While no window is key, dialogs that need the key window show nothing and never call back.
// Application-modal confirm shows nothing either and returns false.
TEST_F(MacOSKitTest, KeyWindowDialogsNeedAKeyWindow) {
    auto window = makeWindow(false);  // open, but not key
    int calls = 0;
    auto count = [&calls] { ++calls; };
    MacOSKit::alert("M", count);
    MacOSKit::alertInfoCallback("M", count);
    MacOSKit::confirm("M", count);
    EXPECT_FALSE(MacOSKit::confirm("M"));
    settleMainQueue();
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(calls, 0);

    auto key = makeWindow(true);
    MacOSKit::alert("M", count);
    // No answer is queued for this alert, and its callback still runs once, after the sheet
    // appears on the window that is now key.
    ASSERT_TRUE(runMainLoopUntil([&] { return calls == 1; }));
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts().front().windowNumber, key->windowNumber());
}

// promptInput returns the field's text only for response 1000, even when that text is empty. With
// no answer queued, the offered "draft" is returned. 1001 and 1002 give nullopt. The request
// always carries "draft" as the field's initial text.
TEST_F(MacOSKitTest, PromptInputGivesTheFieldsTextOnlyForTheFirstButton) {
    const struct {
        const char* label;
        std::optional<AlertAnswer> answer;  // none: the person just confirms
        std::optional<std::string> result;
    } cases[] = {
        {"confirmed as offered", std::nullopt, "draft"},
        {"typed over", AlertAnswer{1000, "final name"}, "final name"},
        {"cleared, then confirmed", AlertAnswer{1000, ""}, ""},
        {"typed, then cancelled", AlertAnswer{1001, "final name"}, std::nullopt},
        {"third response", AlertAnswer{1002, "final name"}, std::nullopt},
    };
    for (const auto& c : cases) {
        responder().clear();
        if (c.answer) responder().answerAlert(*c.answer);
        EXPECT_EQ(MacOSKit::promptInput("Rename", "The new name", "draft"), c.result) << c.label;
        EXPECT_EQ(alerts().front().textField, std::optional<std::string>("draft")) << c.label;
    }
}

// Calls made on a worker thread return without showing anything. Their alerts are recorded only
// once the main loop runs. Each keeps its own presentation, and the error with a window is
// attached to that window.
TEST_F(MacOSKitTest, ErrorAlertsFromABackgroundThreadShowOnTheMainThreadAfterTheCallReturned) {
    auto window = makeWindow(false);
    std::thread worker([&] {
        MacOSKit::alertError(corvale::AppError("Disk full"));
        MacOSKit::alertError(*window, std::runtime_error("No network"));
        MacOSKit::alert("From a worker", "Done");
    });
    worker.join();
    EXPECT_TRUE(alerts().empty());
    ASSERT_TRUE(runMainLoopUntil([&] { return alerts().size() == 3; }));
    std::map<std::string, AlertRequest> byMessage;
    // The requests are keyed by message text because the three messages differ, so the checks do
    // not depend on the order the requests arrive in.
    for (const auto& asked : alerts()) byMessage[asked.messageText] = asked;
    EXPECT_EQ(byMessage["Disk full"].presentation, Presentation::applicationModal);
    EXPECT_EQ(byMessage[KText::sysError()].informativeText, "No network");
    EXPECT_EQ(byMessage[KText::sysError()].windowNumber, window->windowNumber());
    EXPECT_EQ(byMessage["From a worker"].informativeText, "Done");
}

}  // namespace
