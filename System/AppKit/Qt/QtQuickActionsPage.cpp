#include "System/AppKit/Qt/QtQuickActionsPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileSystemWatcher>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSWindow.h"
#include "System/AppKit/PlatformIntegration.h"
#include "System/AppKit/Qt/QtWindowPeer.h"
#include "System/Foundation/FileSupport.h"

namespace sys {

namespace {

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Room a title bar takes besides its text: the window's icon and buttons, and margins.
constexpr int kTitleBarChrome = 180;
constexpr int kMinimumWidth = 440;

// The window the page belongs to: the application's key window, else its main window, else
// any window of it that is shown.
QWidget* applicationWindow() {
    auto& app = NSApplication::shared();
    auto window = app.keyWindow();
    if (!window) window = app.mainWindow();
    if (!window) {
        for (const auto& candidate : app.windows())
            if (candidate->isVisible()) window = candidate;
    }
    auto* widget = window ? QtWindowPeer::widgetOf(*window) : nullptr;
    return widget && widget->isVisible() ? widget : nullptr;
}

// Which switch stands where: per action, the file managers it has a switch for.
using Shape = std::vector<std::pair<std::string, std::vector<std::string>>>;

Shape shapeOf(const std::vector<QuickActionSettings::Row>& rows) {
    Shape shape;
    for (const auto& row : rows) {
        std::vector<std::string> hosts;
        for (const auto& toggle : row.switches) hosts.push_back(toggle.host->identifier());
        shape.emplace_back(row.action.identifier, std::move(hosts));
    }
    return shape;
}

}  // namespace

struct QtQuickActionsPage::Widgets {
    QPointer<QWidget> window;
    // Both live as children of the window.
    QPointer<QFileSystemWatcher> watcher;
    QPointer<QTimer> refresh;
    Shape shape;
    std::map<std::pair<std::string, std::string>, QPointer<QCheckBox>> boxes;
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
    if (!widgets_->window) makeWindow();
    // Read afresh each time: another process may have turned a switch meanwhile.
    rebuild();
    if (!widgets_->window->isVisible()) place();
    widgets_->window->show();
    widgets_->window->raise();
    widgets_->window->activateWindow();
    return true;
}

void QtQuickActionsPage::makeWindow() {
    auto* window = new QWidget(nullptr, Qt::Window);
    widgets_->window = window;
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowTitle(QString::fromStdString(settings_.texts().text("quickActionsTitle", "Quick Actions")));
    new QVBoxLayout(window);

    // The switches follow what any process turns (the tool, another window): the state is
    // replaced file by file in its folder, so the folder is watched. Changes that come in a
    // burst are read once.
    widgets_->refresh = new QTimer(window);
    widgets_->refresh->setSingleShot(true);
    widgets_->refresh->setInterval(50);
    QObject::connect(widgets_->refresh, &QTimer::timeout, window, [this] { refresh(); });
    widgets_->watcher = new QFileSystemWatcher(window);
    QObject::connect(widgets_->watcher, &QFileSystemWatcher::directoryChanged, window,
                     [this] { widgets_->refresh->start(); });
    watchState();
}

void QtQuickActionsPage::watchState() {
    const auto folder = QString::fromStdString(QuickActionSettings::stateFolder());
    // The folder may not be there yet, or may have been removed and made again.
    makeFolders(folder.toStdString(), 0700);
    if (!widgets_->watcher->directories().contains(folder)) widgets_->watcher->addPath(folder);
}

void QtQuickActionsPage::refresh() {
    if (!widgets_->window) return;
    watchState();
    const auto rows = settings_.rows();
    if (shapeOf(rows) != widgets_->shape) {
        rebuild();
        fit();
        return;
    }
    // Same switches: only their states change, and the one the person has focus on keeps it.
    for (const auto& row : rows) {
        for (const auto& toggle : row.switches) {
            auto box = widgets_->boxes[{row.action.identifier, toggle.host->identifier()}];
            if (!box || box->isChecked() == toggle.on) continue;
            const QSignalBlocker blocker(box.data());
            box->setChecked(toggle.on);
        }
    }
}

void QtQuickActionsPage::rebuild() {
    QWidget* window = widgets_->window;
    auto* layout = static_cast<QVBoxLayout*>(window->layout());
    while (auto* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    widgets_->boxes.clear();
    const auto& texts = settings_.texts();
    auto* intro = new QLabel(QString::fromStdString(
        texts.text("quickActionsIntro", "Choose the file managers that offer these quick actions on the files you select.")));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    const auto rows = settings_.rows();
    widgets_->shape = shapeOf(rows);
    if (rows.empty())
        layout->addWidget(new QLabel(QString::fromStdString(texts.text("quickActionsNoneInstalled", "No quick actions are installed."))));
    for (const auto& row : rows) {
        auto* group = new QGroupBox(QString::fromStdString(row.action.title));
        auto* switches = new QVBoxLayout(group);
        if (row.switches.empty()) {
            auto* none = new QLabel(QString::fromStdString(settings_.noFileManagerText()));
            none->setWordWrap(true);
            switches->addWidget(none);
        }
        for (const auto& toggle : row.switches) {
            auto* box = new QCheckBox(QString::fromStdString(settings_.displayName(*toggle.host)));
            box->setChecked(toggle.on);
            widgets_->boxes[{row.action.identifier, toggle.host->identifier()}] = box;
            QObject::connect(box, &QCheckBox::toggled, box, [this, box, action = row.action, host = toggle.host](bool on) {
                auto message = settings_.setEnabled(action, *host, on);
                if (!message) return;
                {
                    const QSignalBlocker blocker(box);
                    box->setChecked(!on);
                }
                const auto& texts = settings_.texts();
                AlertRequest alert;
                alert.messageText = on ? texts.text("quickActionsCouldNotTurnOn", "The quick action could not be turned on.")
                                       : texts.text("quickActionsCouldNotTurnOff", "The quick action could not be turned off.");
                alert.informativeText = *message;
                alert.buttons = {texts.text("quickActionsOK", "OK")};
                alert.style = AlertRequest::Style::warning;
                PlatformIntegration::current()->responder()->runAlert(alert);
            });
            switches->addWidget(box);
        }
        layout->addWidget(group);
    }
    layout->addStretch();
}

void QtQuickActionsPage::fit() {
    QWidget* window = widgets_->window;
    // Wide enough for the whole title beside the title bar's buttons, and for the content;
    // the wrapped texts then take the height they need at that width.
    const int title = QFontMetrics(QApplication::font()).horizontalAdvance(window->windowTitle()) + kTitleBarChrome;
    window->layout()->activate();
    const int width = std::max({kMinimumWidth, title, window->minimumSizeHint().width()});
    const int height = window->hasHeightForWidth() ? window->heightForWidth(width) : window->sizeHint().height();
    window->resize(width, std::max(height, window->minimumSizeHint().height()));
}

void QtQuickActionsPage::place() {
    fit();
    QWidget* window = widgets_->window;
    QWidget* owner = applicationWindow();
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect around = owner ? owner->frameGeometry() : screen ? screen->availableGeometry() : QRect();
    QRect frame(QPoint(), window->size());
    frame.moveCenter(around.center());
    // Never off the screen the owner is on, as a dialog would not be.
    if (screen) {
        const QRect area = screen->availableGeometry();
        frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width() + 1)));
        frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height() + 1)));
    }
    window->move(frame.topLeft());
}

}  // namespace sys
