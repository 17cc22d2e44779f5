#include "System/AppKit/Qt/Tools/ClipboardHelper.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "System/AppKit/DesktopClipboard.h"
#include "System/AppKit/NSPasteboardType.h"
#include "System/AppKit/PasteboardStore.h"
#include "System/Foundation/Error.h"

namespace sys {

namespace {

constexpr const char* kUsage =
    "usage: corvale-clipboard serve --pasteboard NAME --store FOLDER [--lock-fd N] [--ready-fd N]\n"
    "       corvale-clipboard types\n"
    "       corvale-clipboard read MIME-TYPE\n";

QByteArray bytesOf(const NSPasteboardItem::Entry& entry) {
    if (!entry.data) return {};
    auto data = entry.data->data();
    return QByteArray(reinterpret_cast<const char*>(data->bytes()), static_cast<qsizetype>(data->count()));
}

// The store's generation as the desktop sees it: every type of every item under its MIME
// names (the first item offering a type wins), text and file URLs through Qt, which adds
// their X11 aliases, and our mark with the change count.
QMimeData* mimeDataFor(const PasteboardContents& contents) {
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const auto& item : contents.items) {
        for (const auto& entry : item.entries()) {
            if (!entry.data) continue;
            if (entry.type == NSPasteboardType::fileURL) {
                urls.push_back(QUrl::fromEncoded(bytesOf(entry)));
                continue;
            }
            if (entry.type == NSPasteboardType::string) {
                if (!mime->hasText()) {
                    mime->setText(QString::fromUtf8(bytesOf(entry)));
                    // Named for the applications that ask for the charset outright.
                    mime->setData("text/plain;charset=utf-8", bytesOf(entry));
                }
                continue;
            }
            for (const auto& name : DesktopClipboard::mimeTypes(entry.type)) {
                const QString format = QString::fromStdString(name);
                if (!mime->hasFormat(format)) mime->setData(format, bytesOf(entry));
            }
        }
    }
    if (!urls.isEmpty()) mime->setUrls(urls);
    mime->setData(DesktopClipboard::ownerMime, QByteArray::number(contents.changeCount));
    return mime;
}

// Owns the CLIPBOARD selection for one pasteboard while it holds the owner's lock: serves
// the store's newest generation, follows each change of the store's folder, and ends when
// another application takes the selection.
class Owner {
public:
    Owner(PasteboardStore store, std::filesystem::path lockPath, int lockFd, int readyFd)
        : store_(std::move(store)), lockPath_(std::move(lockPath)), lockFd_(lockFd), readyFd_(readyFd) {}

    bool start() {
        inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // The manifest is replaced by a rename: a new generation shows as one moved-in file.
        if (inotify_ < 0 || ::inotify_add_watch(inotify_, store_.folder().c_str(), IN_MOVED_TO) < 0) return false;
        notifier_ = new QSocketNotifier(inotify_, QSocketNotifier::Read, qApp);
        QObject::connect(notifier_, &QSocketNotifier::activated, qApp, [this] {
            char events[4096];
            while (::read(inotify_, events, sizeof events) > 0) {
            }
            reload();
        });
        auto* clipboard = QGuiApplication::clipboard();
        QObject::connect(clipboard, &QClipboard::changed, qApp, [this](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard && !setting_ && !holdsOurs()) lost();
        });
        reload();
        // Whatever the first load came to, the writer waits no longer.
        signalReady();
        return true;
    }

private:
    // Whether the selection is still the generation we set (Qt answers from our own data
    // while we own it, and asks the new owner otherwise).
    bool holdsOurs() const {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        return data && data->hasFormat(DesktopClipboard::ownerMime) &&
               data->data(DesktopClipboard::ownerMime) == QByteArray::number(served_);
    }

    void reload() {
        PasteboardContents contents;
        try {
            contents = store_.contents();
        } catch (const Error& error) {
            std::fprintf(stderr, "corvale-clipboard: %s\n", error.localizedDescription().c_str());
            return;
        }
        // Every event is a new manifest: a new generation, or more types or bytes in the same
        // one (the change count stays for those), so each is served anew.
        std::vector<std::vector<std::string>> types;
        for (const auto& item : contents.items) types.push_back(item.types());
        if (DesktopClipboard::isForeign(types)) return end();
        QMimeData* mime = nullptr;
        try {
            mime = mimeDataFor(contents);
        } catch (const Error& error) {
            // The store changed under us: a newer generation follows with its own event.
            std::fprintf(stderr, "corvale-clipboard: %s\n", error.localizedDescription().c_str());
            return;
        }
        served_ = contents.changeCount;
        setting_ = true;
        QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
        setting_ = false;
        if (!holdsOurs()) {
            std::fprintf(stderr, "corvale-clipboard: the X server did not give us the clipboard\n");
            return end();
        }
        signalReady();
    }

    // The writer that started us waits for this before it goes on.
    void signalReady() {
        if (readyFd_ < 0) return;
        const char ready = '1';
        [[maybe_unused]] auto written = ::write(readyFd_, &ready, 1);
        ::close(readyFd_);
        readyFd_ = -1;
    }

    // Another application has the clipboard now.
    void lost() {
        // Our readers learn it from the store: the change count moves on once.
        const int marked = store_.replaceIfUnchanged(served_, {DesktopClipboard::foreignMarker()});
        DesktopClipboard::releaseOwnerLock(lockFd_);
        // A write that came while we let go found the lock held and started no owner: it is
        // newer than the other application's, so we take the clipboard back for it.
        int now = 0;
        try {
            now = store_.changeCount();
        } catch (const Error&) {
        }
        if (now != (marked ? marked : served_)) {
            // By its path: the file others lock now, should it have been made anew.
            FileDescriptor again = DesktopClipboard::takeOwnerLock(lockPath_);
            if (again) {
                ::close(lockFd_);
                lockFd_ = again.release();
                reload();
                return;
            }
        }
        end();
    }

    void end() {
        if (readyFd_ >= 0) ::close(readyFd_);
        readyFd_ = -1;
        DesktopClipboard::releaseOwnerLock(lockFd_);
        QCoreApplication::exit(0);
    }

    PasteboardStore store_;
    std::filesystem::path lockPath_;
    int lockFd_;
    int readyFd_;
    int inotify_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    int served_ = -1;
    bool setting_ = false;
};

int serve(const std::string& pasteboard, const std::string& store, std::optional<int> lockFd, int readyFd) {
    PasteboardStore pasteboardStore(pasteboard, store);
    const auto lockPath = DesktopClipboard::ownerLockPath(store, std::getenv("DISPLAY"));
    int fd = -1;
    if (lockFd) {
        fd = *lockFd;
    } else {
        FileDescriptor own = DesktopClipboard::takeOwnerLock(lockPath);
        if (!own) return 0;  // another owner serves this display
        fd = own.release();
    }
    Owner owner(std::move(pasteboardStore), lockPath, fd, readyFd);
    if (!owner.start()) {
        std::fprintf(stderr, "corvale-clipboard: cannot watch %s\n", store.c_str());
        return 1;
    }
    return QGuiApplication::exec();
}

}  // namespace

int runClipboardHelper(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "corvale-clipboard: no X11 display (DISPLAY is not set)\n");
        return 1;
    }
    // The clipboard is X11's; the helper never shows a window.
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    auto* clipboard = QGuiApplication::clipboard();

    if (args[0] == "types" && args.size() == 1) {
        if (const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard))
            for (const auto& format : data->formats()) std::printf("%s\n", format.toUtf8().constData());
        return 0;
    }
    if (args[0] == "read" && args.size() == 2) {
        const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
        const QString format = QString::fromStdString(args[1]);
        if (!data || !data->hasFormat(format)) return 1;
        const QByteArray bytes = data->data(format);
        return std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) ==
                       static_cast<std::size_t>(bytes.size())
                   ? 0
                   : 1;
    }
    if (args[0] == "serve") {
        std::string pasteboard = "general", store;
        std::optional<int> lockFd;
        int readyFd = -1;
        bool understood = (args.size() - 1) % 2 == 0;
        for (std::size_t i = 1; understood && i + 1 < args.size(); i += 2) {
            if (args[i] == "--pasteboard") pasteboard = args[i + 1];
            else if (args[i] == "--store") store = args[i + 1];
            else if (args[i] == "--lock-fd") lockFd = std::atoi(args[i + 1].c_str());
            else if (args[i] == "--ready-fd") readyFd = std::atoi(args[i + 1].c_str());
            else understood = false;
        }
        if (!understood || store.empty()) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        return serve(pasteboard, store, lockFd, readyFd);
    }
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace sys
