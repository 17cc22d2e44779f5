/*
 * Runs the desktop side of the application on Qt: screens come from QGuiApplication with the
 * primary first, windows are QtWindowPeer objects, and the main loop is QApplication's. The
 * constructor installs an application-wide filter that hands key combinations matching an enabled
 * menu-bar action to that action. Single-instance claiming builds a per-user socket path, tries to
 * pass the arguments to a running instance, and otherwise listens on that path itself.
 */
#include "System/AppKit/Qt/QtWindowing.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSWindow.h"
#include "System/AppKit/Qt/QtGeometry.h"
#include "System/AppKit/Qt/QtInstanceChannel.h"
#include "System/Foundation/FileSupport.h"
#include "System/AppKit/Qt/QtWindowPeer.h"
#include "System/Dispatch/DispatchQueue.h"

namespace sys {

namespace {

// Key presses that a menu item of the window takes as its key equivalent reach the menu,
// not the focused widget: Ctrl+A in a text field goes through the Edit menu's action (which
// then selects all in that field) as on the platform.
class MenuShortcutFilter : public QObject {
protected:
    // Only ShortcutOverride is examined and every other event passes on. Swallowing it keeps the
    // focused widget from accepting the override, so Qt's shortcut handling triggers the menu
    // action.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride) return false;
        auto* widget = qobject_cast<QWidget*>(object);
        auto* top = widget ? qobject_cast<QMainWindow*>(widget->window()) : nullptr;
        // Widgets outside a QMainWindow, and windows without a menu bar, keep their keys.
        if (!top || !top->menuWidget()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        QKeySequence pressed(key->keyCombination());
        // The menu bar's actions are searched at any depth. Disabled items, and items with another
        // shortcut, leave the key to the widget.
        for (auto* action : top->menuBar()->findChildren<QAction*>()) {
            if (action->isEnabled() && action->shortcut() == pressed) return true;  // not claimed
        }
        return false;
    }
};

// Names not listed fall back to the arrow cursor, which setCursor treats as no override at all.
Qt::CursorShape cursorShape(const std::string& name) {
    if (name == "iBeam") return Qt::IBeamCursor;
    if (name == "pointingHand") return Qt::PointingHandCursor;
    if (name == "crosshair") return Qt::CrossCursor;
    if (name == "openHand") return Qt::OpenHandCursor;
    if (name == "closedHand") return Qt::ClosedHandCursor;
    if (name == "resizeLeftRight") return Qt::SizeHorCursor;
    if (name == "resizeUpDown") return Qt::SizeVerCursor;
    if (name == "operationNotAllowed") return Qt::ForbiddenCursor;
    return Qt::ArrowCursor;
}

}  // namespace

// qApp must already exist here, because the filter is installed on it.
QtWindowing::QtWindowing() : shortcutFilter_(std::make_unique<MenuShortcutFilter>()) {
    qApp->installEventFilter(shortcutFilter_.get());
}

QtWindowing::~QtWindowing() {
    if (qApp) qApp->removeEventFilter(shortcutFilter_.get());
}

std::vector<ScreenDescription> QtWindowing::screens() {
    std::vector<ScreenDescription> result;
    auto* primary = QGuiApplication::primaryScreen();
    auto describe = [](QScreen* screen) {
        return ScreenDescription{detail::fromQtRect(screen->geometry()), detail::fromQtRect(screen->availableGeometry()),
                                 screen->devicePixelRatio(), screen->name().toStdString()};
    };
    if (primary) result.push_back(describe(primary));
    for (auto* screen : QGuiApplication::screens()) {
        if (screen != primary) result.push_back(describe(screen));
    }
    // With no screen reported, a single 1920 by 1080 screen named "none" at scale 1 is described,
    // so callers never get an empty list.
    if (result.empty()) {
        NSRect frame{{0, 0}, {1920, 1080}};
        result.push_back(ScreenDescription{frame, frame, 1, "none"});
    }
    return result;
}

std::unique_ptr<WindowPeer> QtWindowing::createWindowPeer(NSWindow& window) {
    return std::make_unique<QtWindowPeer>(window);
}

void QtWindowing::run() { QApplication::exec(); }

void QtWindowing::stop() { QCoreApplication::exit(0); }

void QtWindowing::activate() {
    auto key = NSApplication::shared().keyWindow();
    // Nothing is raised when there is no key window, or when the desktop does not show it.
    if (auto* widget = key ? QtWindowPeer::widgetOf(*key) : nullptr) {
        widget->raise();
        widget->activateWindow();
    }
}

void QtWindowing::setCursor(const std::string& cursor) {
    auto shape = cursorShape(cursor);
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    if (shape != Qt::ArrowCursor) QGuiApplication::setOverrideCursor(QCursor(shape));
}

CGFloat QtWindowing::lineHeight(const std::string& family, CGFloat pointSize) {
    QFont font = family.empty() ? QApplication::font() : QFont(QString::fromStdString(family));
    // A point of the platform is one of Qt's logical pixels.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pointSize))));
    // The result is rounded up to whole pixels, so a spacing of 15.2 gives 16.
    return std::ceil(QFontMetricsF(font).lineSpacing());
}

std::string QtWindowing::instanceSocketPath(const std::string& applicationId) {
    std::string safe;
    // Every character except letters, digits, dots and dashes becomes an underscore, so "a b/c"
    // gives "a_b_c".
    for (char c : applicationId) safe += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ? c : '_';
    const auto runtime = xdgRuntimeDirectory();
    if (runtime && QDir(QString::fromStdString(*runtime)).exists()) return *runtime + "/" + safe + ".instance";
    // The fallback in the shared temporary folder carries the user id, so two users never share
    // one socket path.
    return QDir::tempPath().toStdString() + "/" + safe + "-" + std::to_string(::getuid()) + ".instance";
}

bool QtWindowing::claimSingleInstance(const std::string& applicationId, const std::vector<std::string>& arguments,
                                      std::function<void(std::vector<std::string>)> receive) {
    auto path = instanceSocketPath(applicationId);
    // The receive callback always runs on the main dispatch queue, whatever context the channel
    // delivers lines in.
    auto receiver = [receive](std::vector<std::string> lines) {
        DispatchQueue::main().async([receive, lines = std::move(lines)] { receive(lines); });
    };
    // Two starts at once: the one that cannot listen finds the other listening.
    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (QtInstanceChannel::handOver(path, arguments)) {
        case QtInstanceChannel::HandOver::delivered:
            // The running instance took the arguments, and false tells the caller not to run.
            return false;
        case QtInstanceChannel::HandOver::noAnswer: {
            // A hung or stopped instance: the person asked for the application, so this start
            // runs on its own, and later starts come here.
            const auto name = QGuiApplication::applicationDisplayName().toStdString();
            std::fprintf(stderr, "%s: the running instance does not answer; starting anew without it\n",
                         name.empty() ? applicationId.c_str() : name.c_str());
            channel_ = QtInstanceChannel::listen(path, receiver, true);
            if (!channel_) std::fprintf(stderr, "single instance: cannot listen on %s\n", path.c_str());
            return true;
        }
        case QtInstanceChannel::HandOver::nobodyListens:
            // Falls through to listening. If another start takes the socket meanwhile, the second
            // attempt hands the arguments over to it.
            break;
        }
        channel_ = QtInstanceChannel::listen(path, receiver);
        if (channel_) return true;
    }
    // After two failed attempts the application still runs, only without a channel for later
    // starts.
    std::fprintf(stderr, "single instance: cannot listen on %s\n", path.c_str());
    return true;
}

}  // namespace sys
