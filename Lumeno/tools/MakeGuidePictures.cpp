// Draws the activation guide's pictures: the application icon, the two pictures of switching
// the quick action on and choosing it in a file manager, and the frames of the animation of
// running it. Real Qt widgets, drawn offscreen, so the pictures look like the desktop they show.
//
// Usage: lumeno-guide-pictures OUTPUT_FOLDER
// Writes AppIcon.png, macos-active-step1.png, macos-active-step2.png and use-NN.png (the
// animation's frames, with use-frames.txt giving each frame's time in milliseconds);
// scripts/make-guide-pictures.sh turns the frames into macos-use.gif.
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
#include <vector>

namespace {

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
QPixmap settingsPage(bool ticked) {
    QWidget page;
    page.resize(480, 290);
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(18, 16, 18, 16);
    auto* intro = new QLabel("Choose the file managers that offer these quick actions on the files you select.");
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* group = new QGroupBox("Copy Images");
    auto* switches = new QVBoxLayout(group);
    const char* managers[] = {"Files (Nautilus)", "Dolphin", "Thunar"};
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
QPixmap fileManager(int selected, QSize size, QPoint* iconCentre = nullptr) {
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
    auto* path = new QLineEdit("/home/alex/Pictures/Holiday");
    barLayout->addWidget(path, 1);
    outer->addWidget(bar);
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    auto* places = new QListWidget;
    places->setFixedWidth(size.width() / 5);
    for (const char* place : {"Home", "Desktop", "Documents", "Downloads", "Pictures", "Trash"}) places->addItem(place);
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

// The file manager's context menu over the selection, "Copy Images" under the pointer.
QPixmap contextMenu(bool hover) {
    QMenu menu;
    menu.addAction("Open With Image Viewer");
    menu.addAction("Open With Other Application");
    menu.addSeparator();
    menu.addAction("Cut");
    menu.addAction("Copy");
    menu.addAction("Move to Trash");
    menu.addSeparator();
    QAction* ours = menu.addAction(QIcon(QPixmap::fromImage(appIcon(32))), "Copy Images");
    menu.addAction("Compress…");
    menu.addSeparator();
    menu.addAction("Properties");
    if (hover) menu.setActiveAction(ours);
    menu.setAttribute(Qt::WA_DontShowOnScreen);
    menu.ensurePolished();
    menu.adjustSize();
    menu.show();
    if (hover) menu.setActiveAction(ours);
    return menu.grab();
}

QPoint menuItemCentre() {
    QMenu menu;
    for (int i = 0; i < 6; ++i) menu.addAction("x");
    menu.addSeparator();
    menu.addSeparator();
    QAction* ours = menu.addAction("Copy Images");
    menu.adjustSize();
    return menu.actionGeometry(ours).center();
}

// A desktop notification in the top right corner.
void drawNotification(QPainter& p, QRect area, const QString& title, const QString& text) {
    QRect box(area.right() - 300, area.top() + 12, 288, 64);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0, 0, 0, 40));
    p.setBrush(QColor(250, 250, 250, 245));
    p.drawRoundedRect(box, 10, 10);
    p.drawImage(QRect(box.left() + 12, box.top() + 14, 36, 36), appIcon(72));
    QFont bold = QApplication::font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(QColor("#2E3436"));
    p.drawText(QRect(box.left() + 58, box.top() + 12, 220, 20), Qt::AlignLeft | Qt::AlignVCenter, title);
    p.setFont(QApplication::font());
    p.drawText(QRect(box.left() + 58, box.top() + 32, 220, 20), Qt::AlignLeft | Qt::AlignVCenter, text);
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
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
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
        QImage image = framed(settingsPage(true), "Quick Actions", stepCanvas, backdrop);
        QPainter p(&image);
        drawPointer(p, QPointF(stepCanvas.width() / 2.0 - 120, stepCanvas.height() / 2.0 - 22));
        ok = save(image, out.filePath("macos-active-step1.png")) && ok;
    }
    // Step 2: pictures selected in the file manager, the quick action in its menu.
    {
        QPoint icon;
        QPixmap files = fileManager(3, QSize(500, 310), &icon);
        QImage image = framed(files, "Holiday", stepCanvas, backdrop);
        QPainter p(&image);
        const QPoint origin((stepCanvas.width() - files.width()) / 2, (stepCanvas.height() - files.height() - 34) / 2 + 34);
        QPixmap menu = contextMenu(true);
        const QPoint at = inside(origin + icon + QPoint(10, -60), menu.size(), stepCanvas);
        p.drawPixmap(at, menu);
        drawPointer(p, at + menuItemCentre() - QPoint(30, 0));
        ok = save(image, out.filePath("macos-active-step2.png")) && ok;
    }
    // The animation: select pictures, open the menu, choose the quick action, see the result.
    {
        const QSize canvas(600, 422);
        const QSize windowSize(540, 340);
        const QPoint origin((canvas.width() - windowSize.width()) / 2, (canvas.height() - windowSize.height() - 34) / 2 + 34);
        struct Frame {
            int selected;
            bool menu, hover, notice;
            int ms;
        };
        const Frame frames[] = {{0, false, false, false, 900}, {1, false, false, false, 500}, {2, false, false, false, 400},
                                {3, false, false, false, 700}, {3, true, false, false, 600}, {3, true, true, false, 900},
                                {3, false, false, true, 2200}};
        QFile timing(out.filePath("use-frames.txt"));
        ok = timing.open(QIODevice::WriteOnly | QIODevice::Truncate) && ok;
        QTextStream times(&timing);
        int index = 0;
        for (const auto& frame : frames) {
            QPoint icon;
            QPixmap files = fileManager(frame.selected, windowSize, &icon);
            QImage image = framed(files, "Holiday", canvas, backdrop);
            QPainter p(&image);
            const QPixmap menu = contextMenu(frame.hover);
            const QPoint menuAt = inside(origin + icon + QPoint(12, -70), menu.size(), canvas);
            if (frame.menu) {
                p.drawPixmap(menuAt, menu);
                drawPointer(p, frame.hover ? menuAt + menuItemCentre() - QPoint(30, 0) : menuAt + QPoint(-2, -2));
            } else if (frame.notice) {
                drawNotification(p, QRect(QPoint(0, 0), canvas), "Copy Images", "3 images are on the clipboard");
                drawPointer(p, menuAt + menuItemCentre() - QPoint(30, 0));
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
