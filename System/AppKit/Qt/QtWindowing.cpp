#include "System/AppKit/Qt/QtWindowing.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenuBar>
#include <QScreen>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSWindow.h"
#include "System/AppKit/Qt/QtGeometry.h"
#include "System/AppKit/Qt/QtWindowPeer.h"
#include "System/Dispatch/DispatchQueue.h"

namespace sys {

namespace {

// First line of what a later start sends; the arguments follow, one URL a line.
constexpr char handOverMagic[] = "corvale-open 1\n";
// A start hands over a command line's worth of links, not more.
constexpr qint64 handOverLimit = 1 << 20;
constexpr int handOverTimeoutMs = 3000;

// Key presses that a menu item of the window takes as its key equivalent reach the menu,
// not the focused widget: Ctrl+A in a text field goes through the Edit menu's action (which
// then selects all in that field) as on the platform.
class MenuShortcutFilter : public QObject {
protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride) return false;
        auto* widget = qobject_cast<QWidget*>(object);
        auto* top = widget ? qobject_cast<QMainWindow*>(widget->window()) : nullptr;
        if (!top || !top->menuWidget()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        QKeySequence pressed(key->keyCombination());
        for (auto* action : top->menuBar()->findChildren<QAction*>()) {
            if (action->isEnabled() && action->shortcut() == pressed) return true;  // not claimed
        }
        return false;
    }
};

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

bool samePeerUser(qintptr descriptor) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return credentials.uid == ::getuid();
}

}  // namespace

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
    return std::ceil(QFontMetricsF(font).lineSpacing());
}

std::string QtWindowing::instanceSocketPath(const std::string& applicationId) {
    std::string safe;
    for (char c : applicationId) safe += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ? c : '_';
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && QDir(runtime).exists()) return std::string(runtime) + "/" + safe + ".instance";
    return QDir::tempPath().toStdString() + "/" + safe + "-" + std::to_string(::getuid()) + ".instance";
}

bool QtWindowing::claimSingleInstance(const std::string& applicationId, const std::vector<std::string>& arguments,
                                      std::function<void(std::vector<std::string>)> receive) {
    QString path = QString::fromStdString(instanceSocketPath(applicationId));
    {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(handOverTimeoutMs)) {
            QByteArray message(handOverMagic);
            for (const auto& argument : arguments) message += QByteArray::fromStdString(argument) + '\n';
            socket.write(message);
            socket.flush();
            bool sent = socket.waitForBytesWritten(handOverTimeoutMs) || socket.bytesToWrite() == 0;
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(handOverTimeoutMs);
            if (sent) return false;
        }
    }
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        // A socket left by an instance that ended without cleaning up.
        QLocalServer::removeServer(path);
        if (!server_->listen(path)) {
            std::fprintf(stderr, "single instance: cannot listen on %s\n", path.toLocal8Bit().constData());
            return true;
        }
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this, receive] {
        while (auto* socket = server_->nextPendingConnection()) {
            if (!samePeerUser(socket->socketDescriptor())) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
                *buffer += socket->readAll();
                if (buffer->size() > handOverLimit) socket->abort();
            });
            QObject::connect(socket, &QLocalSocket::disconnected, socket, [socket, buffer, receive] {
                *buffer += socket->readAll();
                socket->deleteLater();
                if (buffer->size() > handOverLimit || !buffer->startsWith(handOverMagic)) return;
                std::vector<std::string> lines;
                for (const auto& line : buffer->mid(sizeof handOverMagic - 1).split('\n')) {
                    if (!line.isEmpty()) lines.push_back(line.toStdString());
                }
                DispatchQueue::main().async([receive, lines] { receive(lines); });
            });
        }
    });
    return true;
}

}  // namespace sys
