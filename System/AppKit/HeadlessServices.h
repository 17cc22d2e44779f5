#pragma once

#include "System/AppKit/AppearanceSource.h"
#include "System/AppKit/FileViewerBackend.h"
#include "System/AppKit/NotificationBackend.h"
#include "System/AppKit/PowerAssertionBackend.h"
#include "System/AppKit/SettingsPageHandler.h"

namespace sys {

// The desktop services of a process without a desktop. Every answer is the neutral one and
// comes at once: notifications are not allowed, nothing is kept awake, no file manager takes
// a request (the workspace then opens the folder), the look is the default one, and no
// settings page exists. Where a request is dropped, one line on standard error says so.
class HeadlessServices : public NotificationBackend,
                         public PowerAssertionBackend,
                         public FileViewerBackend,
                         public AppearanceSource,
                         public SettingsPageHandler {
public:
    Authorization requestAuthorization() override { return {}; }
    bool post(const DesktopNotification& notification) override;

    std::optional<std::uint32_t> inhibit(const std::string& applicationName, const std::string& reason,
                                         PowerAssertionKind kind) override;
    bool uninhibit(std::uint32_t) override { return false; }

    bool showItems(const std::vector<URL>&) override { return false; }
    bool showFolders(const std::vector<URL>&) override { return false; }

    std::optional<bool> prefersDarkAppearance() override { return std::nullopt; }

    bool openSettings(const URL& address) override;
};

}  // namespace sys
