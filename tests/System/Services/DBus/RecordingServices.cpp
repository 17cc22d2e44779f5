// Stand-ins for the desktop's D-Bus services, for the tests: each call is answered as the
// real service would and written to standard output as one line of tab-separated fields.
//
//   corvale-dbus-recorder SERVICE...
//     notifications | notifications-markup   org.freedesktop.Notifications
//     screensaver                            org.freedesktop.ScreenSaver
//     filemanager                            org.freedesktop.FileManager1
//     portal:SCHEME | portal-plain:SCHEME    org.freedesktop.portal.Desktop Settings, with
//                                            color-scheme SCHEME ("none": no such key); the
//                                            plain form answers without the extra variant
//     portal-theme:NAME                      the portal's org.gnome.desktop.interface gtk-theme
//
// "ready" is printed once every name is owned. On standard input, "scheme N" changes the
// colour scheme and emits SettingChanged; the end of input ends the program.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QVariantMap>

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>

namespace {

// One line per call: line breaks inside a field are written as "\n".
void record(const QStringList& fields) {
    // Lines are tab-joined, so a field holding a line break is written as backslash and n to keep
    // one call on one line.
    QString line = fields.join(QLatin1Char('\t'));
    line.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    // endl flushes each line, so the test's readLine sees it while the recorder keeps running on a
    // pipe.
    std::cout << line.toStdString() << std::endl;
}

QString hintsText(const QVariantMap& hints) {
    QStringList parts;
    // QVariantMap iterates in key order, so hints print sorted, e.g. {suppress-sound: true,
    // desktop-entry: "x"} gives "desktop-entry=x;suppress-sound=true".
    for (auto it = hints.begin(); it != hints.end(); ++it) parts << it.key() + QLatin1Char('=') + it.value().toString();
    return parts.join(QLatin1Char(';'));
}

// Its public slots become the interface's methods when main registers it with ExportAllSlots.
class Notifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit Notifications(bool markup) : markup_(markup) {}

public Q_SLOTS:
    QStringList GetCapabilities() {
        QStringList capabilities{QStringLiteral("body"), QStringLiteral("body-images")};
        // Listed only for the notifications-markup argument, which the markup test starts.
        if (markup_) capabilities << QStringLiteral("body-markup");
        return capabilities;
    }
    // The reference parameters become extra return values on the bus, after the returned name.
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = QStringLiteral("corvale");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        record({QStringLiteral("GetServerInformation")});
        return QStringLiteral("recorder");
    }
    // The recorded fields follow the parameter order, which is the order the test reads by index.
    uint Notify(const QString& application, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout) {
        record({QStringLiteral("Notify"), application, QString::number(replaces), icon, summary, body,
                actions.join(QLatin1Char(',')), hintsText(hints), QString::number(timeout)});
        // Answers ids 1, 2, 3 and so on; the replaces id is recorded but plays no part here.
        return ++next_;
    }

private:
    bool markup_;
    uint next_ = 0;
};

// Hands out cookies from 100 upward; UnInhibit records whatever cookie it gets, so the test
// compares it with the Inhibit line.
class ScreenSaver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public Q_SLOTS:
    uint Inhibit(const QString& application, const QString& reason) {
        const uint cookie = next_++;
        record({QStringLiteral("Inhibit"), application, reason, QString::number(cookie)});
        return cookie;
    }
    void UnInhibit(uint cookie) { record({QStringLiteral("UnInhibit"), QString::number(cookie)}); }

private:
    uint next_ = 100;
};

class FileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public Q_SLOTS:
    // The startup id goes before the URIs, giving {"ShowItems", startup, uri...}.
    void ShowItems(const QStringList& uris, const QString& startup) {
        record(QStringList{QStringLiteral("ShowItems"), startup} + uris);
    }
    void ShowFolders(const QStringList& uris, const QString& startup) {
        record(QStringList{QStringLiteral("ShowFolders"), startup} + uris);
    }
};

// One object serves every portal and portal-theme argument; main sets these fields, and standard
// input can change the scheme later.
class PortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Empty means the color-scheme key does not exist.
    std::optional<uint> scheme;
    std::optional<QString> theme;
    // Chooses the reply form for color-scheme and gtk-theme alike.
    bool plain = false;

public Q_SLOTS:
    // Each read is recorded, even one that ends in an error.
    QDBusVariant Read(const QString& group, const QString& key) {
        record({QStringLiteral("Read"), group, key});
        QVariant value;
        if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme") && scheme)
            value = QVariant::fromValue(*scheme);
        else if (group == QLatin1String("org.gnome.desktop.interface") && key == QLatin1String("gtk-theme") && theme)
            value = *theme;
        // An unknown key or an unset value answers NotFound; Qt sends that error in place of the
        // empty return value.
        if (!value.isValid()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
            return {};
        }
        // The portal's older form: the value inside one more variant.
        return plain ? QDBusVariant(value) : QDBusVariant(QVariant::fromValue(QDBusVariant(value)));
    }

Q_SIGNALS:
    // Emitted only from main's input handler; ExportAllSignals puts it on the bus.
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "recorder: no bus\n");
        return 1;
    }
    // Signals are exported too, so SettingChanged reaches subscribers on the bus.
    const auto exportAll = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals;
    PortalSettings* portal = nullptr;
    std::map<QString, QObject*> services;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // "portal-theme:Yaru-dark" gives kind "portal-theme" and value "Yaru-dark"; "screensaver"
        // gives an empty value.
        const QString kind = arg.section(QLatin1Char(':'), 0, 0);
        const QString value = arg.section(QLatin1Char(':'), 1);
        QString name, path;
        QObject* object = nullptr;
        if (kind == QLatin1String("notifications") || kind == QLatin1String("notifications-markup")) {
            object = new Notifications(kind.endsWith(QLatin1String("markup")));
            name = QStringLiteral("org.freedesktop.Notifications");
            path = QStringLiteral("/org/freedesktop/Notifications");
        } else if (kind == QLatin1String("screensaver")) {
            object = new ScreenSaver;
            name = QStringLiteral("org.freedesktop.ScreenSaver");
            path = QStringLiteral("/org/freedesktop/ScreenSaver");
        } else if (kind == QLatin1String("filemanager")) {
            object = new FileManager;
            name = QStringLiteral("org.freedesktop.FileManager1");
            path = QStringLiteral("/org/freedesktop/FileManager1");
        } else if (kind == QLatin1String("portal") || kind == QLatin1String("portal-plain")) {
            // A second portal argument reuses this object; plain follows the last portal or
            // portal-plain argument.
            if (!portal) portal = new PortalSettings;
            portal->plain = kind == QLatin1String("portal-plain");
            // A value that is not a number becomes 0 under toUInt.
            if (value != QLatin1String("none")) portal->scheme = value.toUInt();
            object = portal;
        } else if (kind == QLatin1String("portal-theme")) {
            if (!portal) portal = new PortalSettings;
            portal->theme = value;
            object = portal;
        } else {
            std::fprintf(stderr, "recorder: unknown service %s\n", argv[i]);
            return 2;
        }
        // Both portal kinds share one name and path.
        if (object == portal) {
            name = QStringLiteral("org.freedesktop.portal.Desktop");
            path = QStringLiteral("/org/freedesktop/portal/desktop");
        }
        // A path already registered is skipped, so a second portal argument only changes the
        // shared object's fields.
        if (services.count(path)) continue;
        services[path] = object;
        // Exit code 3 stops the recorder before "ready", so the test's wait for it fails.
        if (!bus.registerObject(path, object, exportAll) || !bus.registerService(name)) {
            std::fprintf(stderr, "recorder: cannot register %s\n", qPrintable(name));
            return 3;
        }
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // Input ended or failed: the loop quits, which happens when ChildProcess closes its end.
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        // Partial lines stay in pending until their newline arrives, e.g. "sche" then "me 1\n"
        // make one command.
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            // Only lines starting with "scheme " count, and only once a portal exists.
            if (line.rfind("scheme ", 0) != 0 || !portal) continue;
            // The number follows the 7 characters of "scheme ", e.g. "scheme 1" sets 1.
            portal->scheme = static_cast<uint>(std::stoul(line.substr(7)));
            // The signal carries the bare value in a single variant, whatever form Read uses.
            Q_EMIT portal->SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                          QDBusVariant(QVariant::fromValue(*portal->scheme)));
            record({QStringLiteral("Changed"), QString::number(*portal->scheme)});
        }
    });
    // Printed once registerService has returned for every name and before the event loop starts.
    record({QStringLiteral("ready")});
    return app.exec();
}

#include "RecordingServices.moc"
