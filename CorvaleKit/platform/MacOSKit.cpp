/*
 * Every dialog is built by makeAlert, which adds the buttons in order and applies the kit's
 * appearance. The dialog then either runs application-modal, where runModal returns the response
 * to the caller, or is begun as a sheet whose end handler gets the response. Members callable from
 * any thread hop to the main queue with copies of their texts and, for sheets, a retained window.
 * Each confirmation treats every response except the second button as yes.
 */
#include "CorvaleKit/platform/MacOSKit.h"

#include <iostream>
#include <memory>

#include "CorvaleKit/foundation/KText.h"
#include "CorvaleKit/foundation/KitDefaults.h"
#include "System/AppKit/NSAlert.h"
#include "System/AppKit/NSAppearance.h"
#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSTextField.h"
#include "System/AppKit/NSWindow.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/Error.h"

namespace corvale {

namespace {

using Response = sys::NSApplication::ModalResponse;
using Style = sys::NSAlert::Style;

// The kit's dialogs follow the kit's own light/dark setting, not the system's: dark unless
// "color_scheme_light" says light.
void applyAppearanceRule(sys::NSAlert& alert) {
    // A false setting gives darkAqua, the dark look.
    alert.appearanceName = KitDefaults::color_scheme_light().value() ? sys::NSAppearance::aqua
                                                                     : sys::NSAppearance::darkAqua;
}

std::unique_ptr<sys::NSAlert> makeAlert(Style style, const std::string& message, const std::string& informative,
                                        std::initializer_list<std::string> buttons) {
    auto alert = std::make_unique<sys::NSAlert>();
    // Button order decides the response: the first added returns alertFirstButtonReturn, the
    // second alertSecondButtonReturn.
    for (const auto& title : buttons) alert->addButton(title);
    alert->messageText = message;
    alert->informativeText = informative;
    alert->alertStyle = style;
    applyAppearanceRule(*alert);
    return alert;
}

long runModal(Style style, const std::string& message, const std::string& informative,
              std::initializer_list<std::string> buttons) {
    return makeAlert(style, message, informative, buttons)->runModal();
}

const char* responseName(long response) {
    // Maps known responses to printable names; any other value gets the default text.
    switch (response) {
        case Response::alertFirstButtonReturn: return "NSApplication.ModalResponse.alertFirstButtonReturn";
        case Response::alertSecondButtonReturn: return "NSApplication.ModalResponse.alertSecondButtonReturn";
        case Response::alertThirdButtonReturn: return "NSApplication.ModalResponse.alertThirdButtonReturn";
        case Response::OK: return "NSApplication.ModalResponse.OK";
        case Response::cancel: return "NSApplication.ModalResponse.cancel";
        case Response::stop: return "NSApplication.ModalResponse.stop";
        case Response::abort: return "NSApplication.ModalResponse.abort";
        case Response::continue_: return "NSApplication.ModalResponse.`continue`";
        default: return "Other situation——default";
    }
}

// What a sheet does when it ends: the callback's work, or, without one, the response line.
std::function<void(long)> onSheetEnd(std::function<void(long)> handler) {
    // A non-empty handler is passed through unchanged.
    if (handler) return handler;
    return [](long response) { std::cout << responseName(response) << std::endl; };
}

void beginSheet(sys::NSWindow& window, Style style, const std::string& message, const std::string& informative,
                std::initializer_list<std::string> buttons, std::function<void(long)> handler) {
    makeAlert(style, message, informative, buttons)->beginSheetModal(window, onSheetEnd(std::move(handler)));
}

// The callback whatever the response.
std::function<void(long)> always(std::function<void()> callback) {
    // The response is ignored; a null callback does nothing.
    return [callback = std::move(callback)](long) {
        if (callback) callback();
    };
}

std::string describe(const std::exception& err) {
    // Platform errors give their localized description; any other exception gives what().
    if (auto* error = dynamic_cast<const sys::Error*>(&err)) return error->localizedDescription();
    return err.what();
}

// The window kept alive until the block that uses it has run, as the platform retains it.
std::shared_ptr<sys::NSWindow> retained(sys::NSWindow& window) {
    // shared_from_this requires that the window is already owned by a shared_ptr.
    return std::static_pointer_cast<sys::NSWindow>(window.shared_from_this());
}

}  // namespace

void MacOSKit::alert(const std::string& title, const std::string& msg) {
    // The texts are copied into the block, so the caller's strings need not outlive the call.
    sys::DispatchQueue::main().async([title, msg] { alertInfo(title, msg); });
}

void MacOSKit::alertInfo(const std::string& title, const std::string& msg) {
    runModal(Style::informational, title, msg, {KText::sysOK()});
}

void MacOSKit::alertInfo(sys::NSWindow& window, const std::string& title, const std::string& msg) {
    beginSheet(window, Style::informational, title, msg, {KText::sysOK()}, nullptr);
}

void MacOSKit::alert(sys::NSWindow& window, const std::string& title, const std::string& msg) {
    beginSheet(window, Style::critical, title, msg, {KText::sysOK()}, nullptr);
}

void MacOSKit::alert(sys::NSWindow& window, const std::string& title, const std::string& msg,
                     std::function<void()> callback) {
    beginSheet(window, Style::critical, title, msg, {KText::sysOK()}, always(std::move(callback)));
}

void MacOSKit::alertError(const std::exception& err) {
    // The description is computed now, on the calling thread, so the exception need not outlive
    // the call.
    sys::DispatchQueue::main().async([text = describe(err)] {
        runModal(Style::critical, text, "", {KText::sysOK()});
    });
}

void MacOSKit::alertError(sys::NSWindow& window, const std::exception& err) {
    // The captured pointer keeps the window alive until the queued block runs.
    sys::DispatchQueue::main().async([window = retained(window), text = describe(err)] {
        alert(*window, KText::sysError(), text);
    });
}

void MacOSKit::alertError(sys::NSWindow& window, const std::exception& err, std::function<void()> callback) {
    sys::DispatchQueue::main().async(
        [window = retained(window), text = describe(err), callback = std::move(callback)]() mutable {
            alert(*window, KText::sysError(), text, std::move(callback));
        });
}

void MacOSKit::alert(const std::string& msg, std::function<void()> callback) {
    auto window = sys::NSApplication::shared().keyWindow();
    // With no key window it returns at once, and the callback is dropped without running.
    if (!window) return;
    beginSheet(*window, Style::informational, "", msg, {KText::sysOK()}, always(std::move(callback)));
}

void MacOSKit::alertInfoCallback(const std::string& msg, std::function<void()> callback) {
    alert(msg, std::move(callback));
}

bool MacOSKit::confirm(const std::string& msg) {
    // Requires a key window but runs application-modal rather than as a sheet on it.
    if (!sys::NSApplication::shared().keyWindow()) return false;
    // Any response other than the second button counts as yes; for example, the first button gives
    // true.
    return runModal(Style::informational, "", msg, {KText::sysOK(), KText::sysCancel()}) !=
           Response::alertSecondButtonReturn;
}

void MacOSKit::confirm(const std::string& msg, std::function<void()> callback) {
    auto window = sys::NSApplication::shared().keyWindow();
    if (!window) return;
    beginSheet(*window, Style::informational, "", msg, {KText::sysOK(), KText::sysCancel()},
               [callback = std::move(callback)](long response) {
                   // Runs only when the response is not the second button and a callback was
                   // given.
                   if (response != Response::alertSecondButtonReturn && callback) callback();
               });
}

bool MacOSKit::confirm(const std::string& messageText, const std::string& informativeText,
                       const std::string& keyButtonText, const std::string& cancelButtonText) {
    // The key button is added first, so it becomes the default button answered by Return.
    return runModal(Style::warning, messageText, informativeText, {keyButtonText, cancelButtonText}) !=
           Response::alertSecondButtonReturn;
}

bool MacOSKit::confirmWarnning(const std::string& informativeText, const std::string& keyButtonText) {
    return confirm(KText::sysWarnning(), informativeText, keyButtonText, KText::sysCancel());
}

bool MacOSKit::confirmAreYouSure(const std::string& informativeText, const std::string& keyButtonText) {
    return confirm(KText::sysAreYouSure(), informativeText, keyButtonText, KText::sysCancel());
}

bool MacOSKit::confirmDel(const std::string& informativeText) {
    return confirm(KText::sysWarnning(), informativeText, KText::sysDelete(), KText::sysCancel());
}

// The message is the localized Delete text followed by "?".
bool MacOSKit::confirmDel() { return confirm(KText::sysDelete() + "?"); }

std::optional<std::string> MacOSKit::promptInput(const std::string& title, const std::string& desc,
                                                 const std::string& defValue) {
    auto alert = makeAlert(Style::informational, title, desc, {KText::sysOK(), KText::sysCancel()});
    // The text field is 200 by 24 points at the origin of the accessory area.
    auto field = std::make_shared<sys::NSTextField>(sys::NSRect{{0, 0}, {200, 24}});
    field->setStringValue(defValue);
    alert->accessoryView = field;
    // Only the first button counts here, unlike confirm, where anything but the second button is
    // yes.
    if (alert->runModal() != Response::alertFirstButtonReturn) return std::nullopt;
    // The field is read after the modal ends; the local pointer keeps it alive until then.
    return field->stringValue();
}

}  // namespace corvale
