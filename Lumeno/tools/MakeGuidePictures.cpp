// Draws the activation guide's pictures: the application icon, the two pictures of switching
// the quick action on and choosing it in a file manager, and the frames of the animation of
// running it. Real Qt widgets, drawn offscreen, so the pictures look like the desktop they show.
//
// Usage: lumeno-guide-pictures OUTPUT_FOLDER [LANGUAGE]
// Writes AppIcon.png, macos-active-step1.png, macos-active-step2.png and use-NN.png (the
// animation's frames, with use-frames.txt giving each frame's time in milliseconds) in
// LANGUAGE ("en" when not given): our own texts come from the strings tables that the
// application and the quick action ship, the file manager's from a small table of what a
// file manager shows in that language. scripts/make-guide-pictures.sh runs it per language
// and turns the frames into macos-use.gif.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleFactory>
#include <QTextStream>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "System/Foundation/StringsTable.h"
#include "System/Foundation/URL.h"

namespace {

// What the file manager and the editor in the pictures say: theirs, not ours.
struct Scenery {
    QString folder, path, openWithViewer, openWithOther, cut, copy, trash, compress, properties;
    QStringList places;
    // The editor the copied picture is pasted into, and the keys that paste.
    QString editor, pasteKeys;
};

// What the pictures say, in one language.
struct Words {
    // Ours: the quick-action window and the action's name, from the shipped tables.
    QString pageTitle, pageIntro, actionName, nautilus;
    Scenery scene;
};

QString fromTable(const std::string& resources, const std::string& language, const std::string& table,
                  const std::string& key) {
    auto entries = sys::StringsTable::load(sys::URL::fileURLWithPath(resources, true), language, table);
    if (!entries || !entries->count(key)) {
        std::fprintf(stderr, "no \"%s\" in %s/%s.lproj/%s.strings\n", key.c_str(), resources.c_str(), language.c_str(),
                     table.c_str());
        std::exit(1);
    }
    return QString::fromStdString(entries->at(key));
}

Words wordsIn(const std::string& language) {
    const std::string lumeno = LUMENO_SOURCE_DIR "/Lumeno/Resources";
    const std::string rivelle = LUMENO_SOURCE_DIR "/Rivelle/Resources";
    Words words;
    words.pageTitle = fromTable(lumeno, language, "QuickActions", "quickActionsTitle");
    words.pageIntro = fromTable(lumeno, language, "QuickActions", "quickActionsIntro");
    words.nautilus = fromTable(lumeno, language, "QuickActions", "fileManager.nautilus");
    words.actionName = fromTable(rivelle, language, "InfoPlist", "NSExtensionServiceFinderPreviewLabel");
    static const std::map<std::string, Scenery> sceneries = {
        {"en", {"Holiday", "/home/alex/Pictures/Holiday", "Open With Image Viewer", "Open With Other Application", "Cut",
                "Copy", "Move to Trash", "Compress…", "Properties",
                {"Home", "Desktop", "Documents", "Downloads", "Pictures", "Trash"}, "Untitled Document", "Ctrl + V"}},
        {"de", {"Urlaub", "/home/alex/Bilder/Urlaub", "Mit Bildbetrachter öffnen", "Mit anderer Anwendung öffnen",
                "Ausschneiden", "Kopieren", "In den Papierkorb verschieben", "Komprimieren …", "Eigenschaften",
                {"Persönlicher Ordner", "Schreibtisch", "Dokumente", "Downloads", "Bilder", "Papierkorb"},
                "Unbenanntes Dokument", "Strg + V"}},
    };
    const auto found = sceneries.find(language);
    words.scene = found != sceneries.end() ? found->second : sceneries.at("en");
    return words;
}

// The application icon: a picture on a card over a blue rounded square.
QImage appIcon(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 128.0, side / 128.0);
    QLinearGradient sky(0, 8, 0, 120);
    sky.setColorAt(0, QColor("#5AC8FA"));
    sky.setColorAt(1, QColor("#1C6DD0"));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(8, 8, 112, 112), 24, 24);
    p.setBrush(QColor(255, 255, 255, 242));
    p.drawRoundedRect(QRectF(30, 26, 68, 80), 8, 8);
    p.setBrush(QColor("#E5E5EA"));
    p.drawRoundedRect(QRectF(48, 18, 32, 14), 5, 5);
    p.setBrush(QColor("#FFCC00"));
    p.drawEllipse(QPointF(52, 54), 8, 8);
    QPainterPath hills;
    hills.moveTo(36, 96);
    hills.lineTo(56, 70);
    hills.lineTo(68, 84);
    hills.lineTo(78, 74);
    hills.lineTo(92, 96);
    hills.closeSubpath();
    p.setBrush(QColor("#34C759"));
    p.drawPath(hills);
    return image;
}

// A small photograph-like thumbnail: sky, sun and hills in the colours of `seed`.
QPixmap photo(int seed, QSize size) {
    static const QColor skies[] = {"#8EC5FC", "#F6D365", "#A1C4FD", "#FBC2EB", "#84FAB0", "#FFB199"};
    static const QColor lands[] = {"#3C8D2F", "#B5651D", "#2E7D32", "#6A1B9A", "#00796B", "#C62828"};
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, skies[seed % 6].lighter(115));
    sky.setColorAt(1, skies[seed % 6]);
    p.fillRect(pixmap.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 240, 180));
    p.drawEllipse(QPointF(size.width() * (0.25 + 0.1 * (seed % 3)), size.height() * 0.3), size.height() * 0.11, size.height() * 0.11);
    QPainterPath land;
    land.moveTo(0, size.height());
    land.lineTo(0, size.height() * 0.7);
    land.cubicTo(size.width() * 0.3, size.height() * (0.45 + 0.05 * (seed % 2)), size.width() * 0.6, size.height() * 0.85,
                 size.width(), size.height() * 0.6);
    land.lineTo(size.width(), size.height());
    land.closeSubpath();
    p.setBrush(lands[seed % 6]);
    p.drawPath(land);
    return pixmap;
}

// The mouse pointer, its tip at `tip`.
void drawPointer(QPainter& p, QPointF tip) {
    QPainterPath arrow;
    const QPointF points[] = {{0, 0}, {0, 17}, {4.5, 13}, {7.5, 20}, {10.5, 18.8}, {7.5, 12}, {13, 12}};
    arrow.moveTo(tip + points[0]);
    for (int i = 1; i < 7; ++i) arrow.lineTo(tip + points[i]);
    arrow.closeSubpath();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.4));
    p.setBrush(Qt::black);
    p.drawPath(arrow);
    p.restore();
}

// A window frame around `content`: title bar with the title and the three buttons, a shadow.
QImage framed(const QPixmap& content, const QString& title, QSize canvas, QColor backdrop) {
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(backdrop);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int titleHeight = 34;
    QRect frame((canvas.width() - content.width()) / 2, (canvas.height() - content.height() - titleHeight) / 2, content.width(),
                content.height() + titleHeight);
    for (int i = 8; i > 0; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 7));
        p.drawRoundedRect(frame.adjusted(-i, -i + 3, i, i + 3), 10 + i, 10 + i);
    }
    QPainterPath clip;
    clip.addRoundedRect(frame, 9, 9);
    p.setClipPath(clip);
    p.fillRect(frame, QColor("#F6F5F4"));
    p.fillRect(QRect(frame.topLeft(), QSize(frame.width(), titleHeight)), QColor("#EBEBEB"));
    p.setPen(QColor("#D6D6D6"));
    p.drawLine(frame.left(), frame.top() + titleHeight - 1, frame.right(), frame.top() + titleHeight - 1);
    QFont bold = QApplication::font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(QColor("#2E3436"));
    p.drawText(QRect(frame.left(), frame.top(), frame.width(), titleHeight), Qt::AlignCenter, title);
    const QColor buttons[] = {QColor("#D0D0D0"), QColor("#D0D0D0"), QColor("#E95420")};
    for (int i = 0; i < 3; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(buttons[i]);
        p.drawEllipse(QPointF(frame.right() - 18 - (2 - i) * 24, frame.top() + titleHeight / 2.0), 7, 7);
    }
    p.setPen(QPen(QColor("#555555"), 1.4));
    const QPointF close(frame.right() - 18, frame.top() + titleHeight / 2.0);
    p.setPen(QPen(Qt::white, 1.6));
    p.drawLine(close + QPointF(-3, -3), close + QPointF(3, 3));
    p.drawLine(close + QPointF(-3, 3), close + QPointF(3, -3));
    p.drawPixmap(frame.left(), frame.top() + titleHeight, content);
    p.setClipping(false);
    p.setPen(QColor(0, 0, 0, 40));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 9, 9);
    return image;
}

// The quick-action settings page, as Lumeno's settings button opens it.
QPixmap settingsPage(const Words& words, bool ticked) {
    QWidget page;
    page.resize(480, 290);
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(18, 16, 18, 16);
    auto* intro = new QLabel(words.pageIntro);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* group = new QGroupBox(words.actionName);
    auto* switches = new QVBoxLayout(group);
    const QString managers[] = {words.nautilus, "Dolphin", "Thunar"};
    for (int i = 0; i < 3; ++i) {
        auto* box = new QCheckBox(managers[i]);
        box->setChecked(ticked && i == 0);
        switches->addWidget(box);
    }
    layout->addWidget(group);
    layout->addStretch();
    page.ensurePolished();
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.show();
    return page.grab();
}

// A file manager showing six pictures, `selected` of them selected.
QPixmap fileManager(const Words& words, int selected, QSize size, QPoint* iconCentre = nullptr) {
    QWidget window;
    window.resize(size);
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new QWidget;
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 6, 8, 6);
    for (const char* arrow : {"‹", "›"}) {
        auto* b = new QToolButton;
        b->setText(arrow);
        barLayout->addWidget(b);
    }
    auto* path = new QLineEdit(words.scene.path);
    barLayout->addWidget(path, 1);
    outer->addWidget(bar);
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    auto* places = new QListWidget;
    int widest = 0;
    for (const auto& place : words.scene.places) {
        places->addItem(place);
        widest = std::max(widest, places->fontMetrics().horizontalAdvance(place));
    }
    places->setFixedWidth(std::max(size.width() / 5, widest + 14));
    places->setCurrentRow(4);
    body->addWidget(places);
    auto* files = new QListWidget;
    files->setViewMode(QListView::IconMode);
    files->setIconSize(QSize(size.width() / 7, size.width() / 10));
    files->setGridSize(QSize(size.width() / 5, size.width() / 10 + 36));
    files->setResizeMode(QListView::Adjust);
    files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const char* names[] = {"beach.jpg", "dunes.png", "lake.jpg", "sunset.png", "valley.jpg", "cliffs.webp"};
    for (int i = 0; i < 6; ++i) {
        auto* item = new QListWidgetItem(QIcon(photo(i, files->iconSize())), names[i]);
        files->addItem(item);
        item->setSelected(i < selected);
    }
    body->addWidget(files, 1);
    outer->addLayout(body, 1);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    if (iconCentre) {
        QRect r = files->visualItemRect(files->item(std::max(0, selected - 1)));
        *iconCentre = files->viewport()->mapTo(&window, r.center());
    }
    return window.grab();
}

// The file manager's context menu over the selection, the quick action under the pointer.
void fillMenu(QMenu& menu, const Words& words, QAction** ours) {
    menu.addAction(words.scene.openWithViewer);
    menu.addAction(words.scene.openWithOther);
    menu.addSeparator();
    menu.addAction(words.scene.cut);
    menu.addAction(words.scene.copy);
    menu.addAction(words.scene.trash);
    menu.addSeparator();
    *ours = menu.addAction(QIcon(QPixmap::fromImage(appIcon(32))), words.actionName);
    menu.addAction(words.scene.compress);
    menu.addSeparator();
    menu.addAction(words.scene.properties);
}

QPixmap contextMenu(const Words& words, bool hover) {
    QMenu menu;
    QAction* ours = nullptr;
    fillMenu(menu, words, &ours);
    if (hover) menu.setActiveAction(ours);
    menu.setAttribute(Qt::WA_DontShowOnScreen);
    menu.ensurePolished();
    menu.adjustSize();
    menu.show();
    if (hover) menu.setActiveAction(ours);
    return menu.grab();
}

QPoint menuItemCentre(const Words& words) {
    QMenu menu;
    QAction* ours = nullptr;
    fillMenu(menu, words, &ours);
    menu.adjustSize();
    return menu.actionGeometry(ours).center();
}

// What the quick action leaves: the last of the selected pictures on the clipboard, pasted
// with Ctrl+V into an editor that comes to the front. It shows no message of its own.
void drawPasted(QPainter& p, QSize canvas, const Words& words, const QPixmap& last) {
    QWidget editor;
    editor.resize(340, 220);
    auto* layout = new QVBoxLayout(&editor);
    layout->setContentsMargins(14, 14, 14, 14);
    auto* picture = new QLabel;
    picture->setPixmap(last.scaled(312, 192, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture->setAlignment(Qt::AlignCenter);
    picture->setAutoFillBackground(true);
    QPalette white = picture->palette();
    white.setColor(QPalette::Window, Qt::white);
    picture->setPalette(white);
    layout->addWidget(picture);
    editor.setAttribute(Qt::WA_DontShowOnScreen);
    editor.show();
    const QImage window = framed(editor.grab(), words.scene.editor, QSize(380, 280), Qt::transparent);
    p.drawImage(canvas.width() - window.width() - 4, canvas.height() - window.height() - 4, window);
    // The keys, as a key-cap pair in the corner.
    const QRect keys(16, canvas.height() - 46, 112, 32);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0, 0, 0, 60));
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(keys, 7, 7);
    QFont bold = QApplication::font();
    bold.setBold(true);
    bold.setPixelSize(15);
    p.setFont(bold);
    p.setPen(QColor("#2E3436"));
    p.drawText(keys, Qt::AlignCenter, words.scene.pasteKeys);
    p.restore();
}

// Where a menu opened at `at` lands: moved left and up so it stays on the screen.
QPoint inside(QPoint at, QSize menu, QSize screen) {
    return QPoint(std::min(at.x(), screen.width() - menu.width() - 6), std::min(at.y(), screen.height() - menu.height() - 6));
}

bool save(const QImage& image, const QString& path) {
    if (image.save(path)) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [LANGUAGE]\n", argv[0]);
        return 2;
    }
    const Words words = wordsIn(argc == 3 ? argv[2] : "en");
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QFont font("DejaVu Sans");
    font.setPixelSize(13);
    QApplication::setFont(font);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    bool ok = save(appIcon(256), out.filePath("AppIcon.png"));

    const QColor backdrop("#D9DEE4");
    const QSize stepCanvas(540, 370);
    // Step 1: the settings page with the file manager's box being ticked.
    {
        QImage image = framed(settingsPage(words, true), words.pageTitle, stepCanvas, backdrop);
        QPainter p(&image);
        drawPointer(p, QPointF(stepCanvas.width() / 2.0 - 120, stepCanvas.height() / 2.0 - 22));
        ok = save(image, out.filePath("macos-active-step1.png")) && ok;
    }
    // Step 2: pictures selected in the file manager, the quick action in its menu.
    {
        QPoint icon;
        QPixmap files = fileManager(words, 3, QSize(500, 310), &icon);
        QImage image = framed(files, words.scene.folder, stepCanvas, backdrop);
        QPainter p(&image);
        const QPoint origin((stepCanvas.width() - files.width()) / 2, (stepCanvas.height() - files.height() - 34) / 2 + 34);
        QPixmap menu = contextMenu(words, true);
        const QPoint at = inside(origin + icon + QPoint(10, -60), menu.size(), stepCanvas);
        p.drawPixmap(at, menu);
        drawPointer(p, at + menuItemCentre(words) - QPoint(30, 0));
        ok = save(image, out.filePath("macos-active-step2.png")) && ok;
    }
    // The animation: select pictures, open the menu, choose the quick action; then paste in an
    // editor, which shows the last of them: each image replaced the one before on the clipboard.
    {
        const QSize canvas(600, 422);
        const QSize windowSize(540, 340);
        const QPoint origin((canvas.width() - windowSize.width()) / 2, (canvas.height() - windowSize.height() - 34) / 2 + 34);
        constexpr int chosen = 3;
        struct Frame {
            int selected;
            bool menu, hover, pasted;
            int ms;
        };
        const Frame frames[] = {{0, false, false, false, 900}, {1, false, false, false, 500}, {2, false, false, false, 400},
                                {chosen, false, false, false, 700}, {chosen, true, false, false, 600},
                                {chosen, true, true, false, 900}, {chosen, false, false, false, 700},
                                {chosen, false, false, true, 2600}};
        QFile timing(out.filePath("use-frames.txt"));
        ok = timing.open(QIODevice::WriteOnly | QIODevice::Truncate) && ok;
        QTextStream times(&timing);
        int index = 0;
        for (const auto& frame : frames) {
            QPoint icon;
            QPixmap files = fileManager(words, frame.selected, windowSize, &icon);
            QImage image = framed(files, words.scene.folder, canvas, backdrop);
            QPainter p(&image);
            const QPixmap menu = contextMenu(words, frame.hover);
            const QPoint menuAt = inside(origin + icon + QPoint(12, -70), menu.size(), canvas);
            if (frame.menu) {
                p.drawPixmap(menuAt, menu);
                drawPointer(p, frame.hover ? menuAt + menuItemCentre(words) - QPoint(30, 0) : menuAt + QPoint(-2, -2));
            } else if (frame.pasted) {
                drawPasted(p, canvas, words, photo(chosen - 1, QSize(400, 300)));
            } else {
                drawPointer(p, origin + icon + QPoint(6, 6));
            }
            p.end();
            const QString name = QString("use-%1.png").arg(index++, 2, 10, QChar('0'));
            ok = save(image, out.filePath(name)) && ok;
            times << name << ' ' << frame.ms << '\n';
        }
    }
    return ok ? 0 : 1;
}
