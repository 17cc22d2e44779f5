#include "System/AppKit/Qt/QtQuickActionsPage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "System/AppKit/PlatformIntegration.h"

namespace sys {

namespace {

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

struct QtQuickActionsPage::Widgets {
    QPointer<QWidget> window;
};

QtQuickActionsPage::QtQuickActionsPage(QuickActionSettings settings)
    : settings_(std::move(settings)), widgets_(std::make_unique<Widgets>()) {}

QtQuickActionsPage::~QtQuickActionsPage() { delete widgets_->window.data(); }

bool QtQuickActionsPage::showsQuickActions(const URL& address) {
    if (lowercased(address.scheme()) == "x-apple.systempreferences") {
        const auto text = lowercased(address.absoluteString());
        return text.find("com.apple.preferences.extensions") != std::string::npos ||
               text.find("extensionitems") != std::string::npos;
    }
    return address.isFileURL() && address.lastPathComponent() == "Extensions.prefPane";
}

QWidget* QtQuickActionsPage::window() const { return widgets_->window.data(); }

bool QtQuickActionsPage::openSettings(const URL& address) {
    if (!showsQuickActions(address)) {
        std::fprintf(stderr, "settings: no settings page for %s\n", address.absoluteString().c_str());
        return false;
    }
    if (!widgets_->window) {
        widgets_->window = new QWidget(nullptr, Qt::Window);
        widgets_->window->setAttribute(Qt::WA_DeleteOnClose, false);
        widgets_->window->setWindowTitle(QStringLiteral("Quick Actions"));
        new QVBoxLayout(widgets_->window);
    }
    // Read afresh each time: another process may have turned a switch meanwhile.
    rebuild();
    widgets_->window->show();
    widgets_->window->raise();
    widgets_->window->activateWindow();
    return true;
}

void QtQuickActionsPage::rebuild() {
    QWidget* window = widgets_->window;
    auto* layout = static_cast<QVBoxLayout*>(window->layout());
    while (auto* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto* intro = new QLabel(QStringLiteral("Choose the file managers that offer these quick actions on the files "
                                            "you select."));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    const auto rows = settings_.rows();
    if (rows.empty()) layout->addWidget(new QLabel(QStringLiteral("No quick actions are installed.")));
    for (const auto& row : rows) {
        auto* group = new QGroupBox(QString::fromStdString(row.action.title));
        auto* switches = new QVBoxLayout(group);
        if (row.switches.empty())
            switches->addWidget(new QLabel(QStringLiteral("No file manager that offers quick actions was found.")));
        for (const auto& toggle : row.switches) {
            auto* box = new QCheckBox(QString::fromStdString(toggle.host->displayName()));
            box->setChecked(toggle.on);
            QObject::connect(box, &QCheckBox::toggled, box, [this, box, action = row.action, host = toggle.host](bool on) {
                auto message = settings_.setEnabled(action, *host, on);
                if (!message) return;
                {
                    const QSignalBlocker blocker(box);
                    box->setChecked(!on);
                }
                AlertRequest alert;
                alert.messageText = on ? "The quick action could not be turned on." : "The quick action could not be turned off.";
                alert.informativeText = *message;
                alert.buttons = {"OK"};
                alert.style = AlertRequest::Style::warning;
                PlatformIntegration::current()->responder()->runAlert(alert);
            });
            switches->addWidget(box);
        }
        layout->addWidget(group);
    }
    layout->addStretch();
}

}  // namespace sys
