#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace sys {
class NSWindow;
}

namespace corvale {

// The kit's class of static system operations: its standard dialogs, the System Settings
// links and the other system actions. It holds no state.
class MacOSKit {
public:
    MacOSKit() = delete;

    // Dialogs. Each alert is dressed light when the kit setting "color_scheme_light"
    // holds true and dark otherwise, whatever the system's look, and takes its button texts
    // from KText. Main thread only, except where "any thread" is said.
    //
    // The sheets without a callback print one line naming the response when they end
    // ("NSApplication.ModalResponse.alertFirstButtonReturn", ...). A callback is kept until
    // its sheet ends and runs on the main thread.

    // Information, asked from the main queue (any thread; returns at once).
    static void alert(const std::string& title, const std::string& msg);
    // Information, application-modal.
    static void alertInfo(const std::string& title, const std::string& msg);
    // Information, a sheet on `window`.
    static void alertInfo(sys::NSWindow& window, const std::string& title, const std::string& msg);
    // Critical, a sheet on `window`.
    static void alert(sys::NSWindow& window, const std::string& title, const std::string& msg);
    static void alert(sys::NSWindow& window, const std::string& title, const std::string& msg,
                      std::function<void()> callback);
    // The error's localized description as the message, asked from the main queue (any
    // thread; returns at once).
    static void alertError(const std::exception& err);
    // "Error" with the description below it, a sheet on `window` begun from the main queue
    // (any thread; returns at once).
    static void alertError(sys::NSWindow& window, const std::exception& err);
    static void alertError(sys::NSWindow& window, const std::exception& err, std::function<void()> callback);
    // Information without a message line, a sheet on the key window; nothing at all (the
    // callback never runs) when the application has no key window.
    static void alert(const std::string& msg, std::function<void()> callback);
    static void alertInfoCallback(const std::string& msg, std::function<void()> callback);

    // OK and Cancel. True unless Cancel (the second button) ended it; false, asking
    // nothing, when the application has no key window. Application-modal.
    static bool confirm(const std::string& msg);
    // The same as a sheet on the key window: `callback` runs unless Cancel ended it.
    static void confirm(const std::string& msg, std::function<void()> callback);
    // A warning with two buttons; true unless the second ended it. Application-modal.
    static bool confirm(const std::string& messageText, const std::string& informativeText,
                        const std::string& keyButtonText, const std::string& cancelButtonText);
    static bool confirmWarnning(const std::string& informativeText, const std::string& keyButtonText);
    static bool confirmAreYouSure(const std::string& informativeText, const std::string& keyButtonText);
    static bool confirmDel(const std::string& informativeText);
    // confirm(msg) with "Delete?".
    static bool confirmDel();

    // A one-line text field holding `defValue` below the texts, OK and Cancel. The field's
    // text when OK ended it (possibly empty), nullopt otherwise. Application-modal.
    static std::optional<std::string> promptInput(const std::string& title, const std::string& desc,
                                                  const std::string& defValue);

    // Settings links and system actions

};

}  // namespace corvale
