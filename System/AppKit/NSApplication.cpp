/*
 * The application object, built around a lazily made shared instance and a registry of factories
 * keyed by class name. Windows report their life through windowOpened(), windowClosed() and the
 * key and main callbacks, which keep the window list and the weak key and main references current;
 * the main menu is pushed to each window's peer. openURLs() queues URLs until finishLaunching()
 * has told the delegate launching will finish. run() and stop() go to the current platform
 * integration's windowing backend, and terminate() ends the loop through stop().
 */
#include "System/AppKit/NSApplication.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "System/AppKit/NSWindow.h"
#include "System/AppKit/PlatformIntegration.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/Locale.h"
#include "System/Foundation/UserDefaults.h"

namespace sys {

namespace {

std::shared_ptr<NSApplication>& sharedInstance() {
    static std::shared_ptr<NSApplication> application;
    return application;
}

std::map<std::string, NSApplication::Factory>& registry() {
    static std::map<std::string, NSApplication::Factory> classes;
    return classes;
}

}  // namespace

NSApplication::NSApplication() = default;
NSApplication::~NSApplication() = default;

NSApplication& NSApplication::shared() {
    auto& application = sharedInstance();
    // Made on first use when setShared() has not set one before.
    if (!application) application = std::make_shared<NSApplication>();
    return *application;
}

void NSApplication::setShared(std::shared_ptr<NSApplication> application) { sharedInstance() = std::move(application); }

bool NSApplication::registerClass(const std::string& name, Factory factory) {
    // A repeated name replaces the earlier factory.
    registry()[name] = std::move(factory);
    return true;
}

std::shared_ptr<NSApplication> NSApplication::makeInstance(const std::string& name) {
    // The plain class is made here, outside the registry, so it needs no registration.
    if (name.empty() || name == "NSApplication") return std::make_shared<NSApplication>();
    auto found = registry().find(name);
    if (found == registry().end()) return nullptr;
    return found->second();
}

void NSApplication::setMainMenu(std::shared_ptr<NSMenu> menu) {
    // The old menu's observer captures this application, so it is cleared before that menu is let
    // go.
    if (mainMenu_) mainMenu_->setChangeObserver(nullptr);
    mainMenu_ = std::move(menu);
    auto notify = [this] {
        for (auto& window : windows_) {
            if (auto* peer = window->peer()) peer->mainMenuChanged(mainMenu_.get());
        }
    };
    if (mainMenu_) mainMenu_->setChangeObserver(notify);
    // Called once now so windows already open get the new menu, or null when the menu is cleared.
    notify();
}

std::vector<std::shared_ptr<NSWindow>> NSApplication::windows() const { return windows_; }

std::shared_ptr<NSWindow> NSApplication::keyWindow() const { return keyWindow_.lock(); }

std::shared_ptr<NSWindow> NSApplication::mainWindow() const { return mainWindow_.lock(); }

std::shared_ptr<NSWindow> NSApplication::windowWithWindowNumber(long number) const {
    for (const auto& window : windows_) {
        if (window->windowNumber() == number) return window;
    }
    return nullptr;
}

void NSApplication::finishLaunching() {
    // A second call does nothing, so run() may call it after launching was done by hand.
    if (launched_) return;
    auto delegate = this->delegate();
    if (delegate) delegate->applicationWillFinishLaunching(*this);
    launched_ = true;
    // Files handed over at launch reach the delegate before it hears that launching ended,
    // as on the platform.
    if (!pendingURLs_.empty()) {
        auto urls = std::move(pendingURLs_);
        // Cleared explicitly because a moved-from vector is left in a valid but unspecified state.
        pendingURLs_.clear();
        if (delegate) delegate->application(*this, urls);
    }
    if (delegate) delegate->applicationDidFinishLaunching(*this);
}

void NSApplication::run() {
    finishLaunching();
    // A delegate that terminated during launching keeps the main loop from being entered.
    if (terminated_) return;
    running_ = true;
    PlatformIntegration::current()->windowing()->run();
    running_ = false;
}

void NSApplication::stop(NSObject*) {
    // Only a running loop is stopped; stop() before run() has no effect.
    if (running_) PlatformIntegration::current()->windowing()->stop();
}

void NSApplication::terminate(NSObject*) {
    if (terminated_) return;
    auto delegate = this->delegate();
    // A refusal leaves terminated_ false, so a later terminate() asks the delegate again.
    if (delegate && !delegate->applicationShouldTerminate(*this)) return;
    terminated_ = true;
    if (delegate) delegate->applicationWillTerminate(*this);
    UserDefaults::standard().synchronize();
    std::fflush(stdout);
    stop();
}

void NSApplication::activate(bool) {
    active_ = true;
    hidden_ = false;
    PlatformIntegration::current()->windowing()->activate();
}

void NSApplication::hide(NSObject*) {
    hidden_ = true;
    for (auto& window : windows_) {
        // Only windows with a peer that report visible are ordered out, and only through their
        // peers.
        if (auto* peer = window->peer(); peer && window->isVisible()) peer->orderOut();
    }
}

void NSApplication::unhide(NSObject*) {
    if (!hidden_) return;
    hidden_ = false;
    for (auto& window : windows_) {
        if (auto* peer = window->peer(); peer && window->isVisible()) peer->orderFront(false);
    }
}

void NSApplication::openURLs(const std::vector<URL>& urls) {
    if (urls.empty()) return;
    // Before launching, URLs pile up in order and reach the delegate in one call from
    // finishLaunching().
    if (!launched_) {
        pendingURLs_.insert(pendingURLs_.end(), urls.begin(), urls.end());
        return;
    }
    if (auto delegate = this->delegate()) delegate->application(*this, urls);
}

NSObject* NSApplication::chainTarget(NSWindow* window, const std::string& action) const {
    if (!window) return nullptr;
    // The first responder's targetForAction() comes first; the window's delegate counts only when
    // it is an NSObject that responds.
    if (auto* target = window->firstResponder()->targetForAction(action)) return target;
    auto* delegate = dynamic_cast<NSObject*>(window->delegate().get());
    if (delegate && delegate->respondsToSelector(action)) return delegate;
    return nullptr;
}

NSObject* NSApplication::targetForAction(const std::string& action) const {
    auto key = keyWindow();
    auto main = mainWindow();
    if (auto* target = chainTarget(key.get(), action)) return target;
    // The main window's chain is skipped when it is the key window, so it is not asked twice.
    if (main != key) {
        if (auto* target = chainTarget(main.get(), action)) return target;
    }
    // const_cast because this method is const but hands back a target that may be changed.
    if (respondsToSelector(action)) return const_cast<NSApplication*>(this);
    auto* delegate = dynamic_cast<NSObject*>(this->delegate().get());
    if (delegate && delegate->respondsToSelector(action)) return delegate;
    return nullptr;
}

bool NSApplication::sendAction(const std::string& action, NSObject* target, NSObject* sender) {
    if (action.empty()) return false;
    if (target) return target->perform(action, sender);
    NSObject* found = targetForAction(action);
    return found && found->perform(action, sender);
}

std::uint64_t NSApplication::presentationOptions() const {
    auto key = keyWindow();
    // Only the key window's full-screen bit counts: a full-screen window that is not key gives
    // none.
    bool fullScreen = key && (key->styleMask() & NSWindowStyleMask::fullScreen);
    return fullScreen ? PresentationOptions::fullScreen : PresentationOptions::none;
}

NSApplication::LayoutDirection NSApplication::userInterfaceLayoutDirection() const {
    // A direction set with setUserInterfaceLayoutDirection() wins over the locale.
    if (direction_) return *direction_;
    static const char* const rightToLeft[] = {"ar", "he", "fa", "ur", "yi", "ps", "sd", "ug", "dv", "ckb"};
    // With the language code "he" this gives right to left; with no code "en" is assumed, so left
    // to right.
    std::string language = Locale::current().languageCode().value_or("en");
    for (const char* code : rightToLeft) {
        if (language == code) return LayoutDirection::rightToLeft;
    }
    return LayoutDirection::leftToRight;
}

void NSApplication::windowOpened(const std::shared_ptr<NSWindow>& window) {
    windows_.push_back(window);
    if (auto* peer = window->peer()) peer->mainMenuChanged(mainMenu_.get());
}

void NSApplication::windowClosed(NSWindow& window) {
    // Hold the window until this returns: the application may hold the last reference.
    std::shared_ptr<NSWindow> keep;
    auto found = std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w.get() == &window; });
    if (found != windows_.end()) {
        keep = *found;
        windows_.erase(found);
    }
    if (keyWindow_.lock().get() == &window) keyWindow_.reset();
    if (mainWindow_.lock().get() == &window) mainWindow_.reset();
    // The next visible window takes over, as the window manager would give it focus.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        if ((*it)->isVisible()) {
            if (!keyWindow_.lock() && (*it)->canBecomeKeyWindow()) (*it)->makeKeyWindow();
            break;
        }
    }
    // Visibility is checked after the closed window was removed, so closing the last visible
    // window asks the delegate even while hidden windows stay open.
    bool anyVisible = std::any_of(windows_.begin(), windows_.end(), [](const auto& w) { return w->isVisible(); });
    auto delegate = this->delegate();
    if (!anyVisible && delegate && delegate->applicationShouldTerminateAfterLastWindowClosed(*this)) {
        // After the closing has finished, as the platform does.
        DispatchQueue::main().async([] { NSApplication::shared().terminate(); });
    }
}

void NSApplication::windowBecameKey(NSWindow& window) {
    auto previous = keyWindow_.lock();
    if (previous.get() == &window) return;
    // The shared pointer is looked up by window number, since only a reference came in; a window
    // not in the list leaves keyWindow_ empty.
    auto self = windowWithWindowNumber(window.windowNumber());
    keyWindow_ = self;
    // The previous window is told after keyWindow_ changed, so if that reaches windowResignedKey()
    // the pointer no longer matches and the new key window stays.
    if (previous) previous->platformResignedKey();
    if (self && self->canBecomeMainWindow()) mainWindow_ = self;
    active_ = true;
}

void NSApplication::windowResignedKey(NSWindow& window) {
    // Clears only when this window is the key one, so a late resign from an older window leaves
    // the current key window.
    if (keyWindow_.lock().get() == &window) keyWindow_.reset();
}

void NSApplication::windowBecameMain(NSWindow& window) { mainWindow_ = windowWithWindowNumber(window.windowNumber()); }

}  // namespace sys
