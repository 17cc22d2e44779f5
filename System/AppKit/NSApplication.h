#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "System/AppKit/NSApplicationDelegate.h"
#include "System/AppKit/NSMenu.h"
#include "System/AppKit/NSResponder.h"
#include "System/Foundation/URL.h"

namespace sys {

class NSWindow;

// The application object: its windows, the key and main window, the main menu, the
// responder chain's end, and the main loop of the platform integration's windowing backend.
// Main thread only.
//
// The application keeps a weak reference to its delegate, as the platform does: whoever
// sets it keeps it alive.
class NSApplication : public NSResponder {
public:
    struct ModalResponse {
        static constexpr long OK = 1;
        static constexpr long cancel = 0;
        static constexpr long stop = -1000;
        static constexpr long abort = -1001;
        static constexpr long continue_ = -1002;
        static constexpr long alertFirstButtonReturn = 1000;
        static constexpr long alertSecondButtonReturn = 1001;
        static constexpr long alertThirdButtonReturn = 1002;
    };
    struct PresentationOptions {
        static constexpr std::uint64_t none = 0;
        static constexpr std::uint64_t fullScreen = 1ull << 10;
    };
    enum class LayoutDirection { leftToRight, rightToLeft };

    NSApplication();
    ~NSApplication() override;

    // The application object; a plain NSApplication is made when none exists yet.
    static NSApplication& shared();
    // Makes `application` the shared one (NSApplicationMain does this with the principal class).
    static void setShared(std::shared_ptr<NSApplication> application);

    // The registry of class names that Info.plist's NSPrincipalClass may name. Returns true,
    // so a registration can initialise a static.
    using Factory = std::function<std::shared_ptr<NSApplication>()>;
    static bool registerClass(const std::string& name, Factory factory);
    // A new instance of the named class: "NSApplication" (or an empty name) makes the plain
    // class; an unknown name gives null.
    static std::shared_ptr<NSApplication> makeInstance(const std::string& name);

    std::shared_ptr<NSApplicationDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NSApplicationDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<NSMenu>& mainMenu() const { return mainMenu_; }
    void setMainMenu(std::shared_ptr<NSMenu> menu);

    // The open windows, in the order they were made.
    std::vector<std::shared_ptr<NSWindow>> windows() const;
    std::shared_ptr<NSWindow> keyWindow() const;
    std::shared_ptr<NSWindow> mainWindow() const;
    std::shared_ptr<NSWindow> windowWithWindowNumber(long number) const;

    // Launching and the main loop.
    void finishLaunching();
    bool isLaunched() const { return launched_; }
    // Finishes launching when that has not happened, then runs the main loop until stop()
    // or terminate().
    void run();
    bool isRunning() const { return running_; }
    void stop(NSObject* sender = nullptr);
    // Asks the delegate, tells it the application will end, writes pending user defaults and
    // ends the main loop (run() returns; NSApplicationMain then returns).
    void terminate(NSObject* sender = nullptr);
    bool isTerminated() const { return terminated_; }

    void activate(bool ignoringOtherApps = true);
    bool isActive() const { return active_; }
    void hide(NSObject* sender = nullptr);
    void unhide(NSObject* sender = nullptr);
    bool isHidden() const { return hidden_; }

    // Hands files and links to the delegate (before launching ends they wait for it).
    void openURLs(const std::vector<URL>& urls);

    // Sends `action` to `target`, or, with no target, to the first object of the responder
    // chain that answers it: the key window's first responder and the views above it, the
    // key window and its delegate, the main window's chain when it differs, the application
    // and its delegate. False when no one answered.
    bool sendAction(const std::string& action, NSObject* target, NSObject* sender);
    NSObject* targetForAction(const std::string& action) const;

    std::uint64_t presentationOptions() const;
    std::uint64_t currentSystemPresentationOptions() const { return presentationOptions(); }

    // Right to left for the languages written that way (the user's language decides).
    LayoutDirection userInterfaceLayoutDirection() const;
    void setUserInterfaceLayoutDirection(LayoutDirection direction) { direction_ = direction; }

    // Window bookkeeping, called by NSWindow.
    void windowOpened(const std::shared_ptr<NSWindow>& window);
    void windowClosed(NSWindow& window);
    void windowBecameKey(NSWindow& window);
    void windowResignedKey(NSWindow& window);
    void windowBecameMain(NSWindow& window);

private:
    NSObject* chainTarget(NSWindow* window, const std::string& action) const;

    std::weak_ptr<NSApplicationDelegate> delegate_;
    std::shared_ptr<NSMenu> mainMenu_;
    std::vector<std::shared_ptr<NSWindow>> windows_;
    std::weak_ptr<NSWindow> keyWindow_, mainWindow_;
    std::vector<URL> pendingURLs_;
    bool launched_ = false, running_ = false, terminated_ = false;
    bool active_ = false, hidden_ = false;
    std::optional<LayoutDirection> direction_;
};

}  // namespace sys
