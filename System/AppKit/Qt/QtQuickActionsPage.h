#pragma once

#include <memory>

#include "System/AppKit/SettingsPageHandler.h"
#include "System/Extension/Hosts/QuickActionSettings.h"

class QWidget;

namespace sys {

// The desktop's page for the platform's extension settings: a small window listing the quick
// actions of the application's plug-ins folder, with a switch per file manager on the machine.
// A switch turned on registers the action for the current user; off removes exactly that.
// A switch that fails goes back, and an alert says why. The switches follow changes any
// process makes while the window is open. It opens centred on the application's window, in
// the user's language (QuickActionTexts). Other settings addresses (privacy panes, ...) have
// no page here.
class QtQuickActionsPage : public SettingsPageHandler {
public:
    explicit QtQuickActionsPage(QuickActionSettings settings = QuickActionSettings());
    ~QtQuickActionsPage() override;

    bool openSettings(const URL& address) override;

    // The addresses this page answers: the extension pages and the Extensions preference pane.
    static bool showsQuickActions(const URL& address);
    // The window, once shown (for tests); null before.
    QWidget* window() const;

private:
    void makeWindow();
    void watchState();
    void refresh();
    void rebuild();
    void fit();
    void place();

    QuickActionSettings settings_;
    struct Widgets;
    std::unique_ptr<Widgets> widgets_;
};

}  // namespace sys
