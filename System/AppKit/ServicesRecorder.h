#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "System/AppKit/AppearanceSource.h"
#include "System/AppKit/FileViewerBackend.h"
#include "System/AppKit/NotificationBackend.h"
#include "System/AppKit/PowerAssertionBackend.h"
#include "System/AppKit/SettingsPageHandler.h"

namespace sys {

// The desktop services of tests: every request is kept instead of reaching a desktop, and
// every answer can be set beforehand to try a caller's other paths. By default
// notifications are allowed and shown, assertions are held, the file manager takes every
// request, the desktop says nothing about its look, and no settings page exists (as on the
// desktop for now).
class ServicesRecorder : public NotificationBackend,
                         public PowerAssertionBackend,
                         public FileViewerBackend,
                         public AppearanceSource,
                         public SettingsPageHandler {
public:
    Authorization requestAuthorization() override;
    bool post(const DesktopNotification& notification) override;

    std::optional<std::uint32_t> inhibit(const std::string& applicationName, const std::string& reason,
                                         PowerAssertionKind kind) override;
    bool uninhibit(std::uint32_t cookie) override;

    bool showItems(const std::vector<URL>& items) override;
    bool showFolders(const std::vector<URL>& folders) override;

    std::optional<bool> prefersDarkAppearance() override;
    std::optional<std::string> iconThemeName() override;
    void observeChanges(std::function<void()> onChange) override;

    bool openSettings(const URL& address) override;

    // What was asked.
    struct Inhibition {
        std::uint32_t cookie = 0;
        std::string reason;
        PowerAssertionKind kind = PowerAssertionKind::preventDisplaySleep;
    };
    int authorizationRequests() const;
    std::vector<DesktopNotification> notifications() const;
    // Held now, oldest first.
    std::vector<Inhibition> heldAssertions() const;
    std::vector<std::uint32_t> releasedCookies() const;
    std::vector<std::vector<URL>> shownItems() const;
    std::vector<std::vector<URL>> shownFolders() const;
    std::vector<URL> settingsAddresses() const;

    // The answers.
    void setAuthorization(Authorization answer);
    void setPostAnswer(bool answer);
    void setInhibitAnswer(bool holds);
    void setFileViewerAnswer(bool answer);
    void setSettingsAnswer(bool answer);
    // Changes the desktop's look and tells the observer, as a desktop does.
    void setPrefersDarkAppearance(std::optional<bool> dark);
    void setIconThemeName(std::optional<std::string> name);

private:
    mutable std::mutex mutex_;
    int authorizationRequests_ = 0;
    Authorization authorization_{true, nullptr};
    bool postAnswer_ = true;
    bool inhibitAnswer_ = true;
    bool fileViewerAnswer_ = true;
    bool settingsAnswer_ = false;
    std::vector<DesktopNotification> notifications_;
    std::uint32_t nextCookie_ = 1;
    std::vector<Inhibition> held_;
    std::vector<std::uint32_t> released_;
    std::vector<std::vector<URL>> shownItems_;
    std::vector<std::vector<URL>> shownFolders_;
    std::vector<URL> settings_;
    std::optional<bool> dark_;
    std::optional<std::string> iconTheme_;
    std::function<void()> onChange_;
};

}  // namespace sys
