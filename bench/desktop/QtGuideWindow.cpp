// A second yardstick: Lumeno's activation guide written straight in Qt Widgets (the same texts,
// fonts, pictures, animation, buttons and Edit menu in a 900 by 800 window), so the start-up
// cost of our layers can be told from the cost of what the window shows. Takes the folder of
// Lumeno's bundle resources.
#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QMenuBar>
#include <QMovie>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// "key" = "value"; lines of a strings table.
QMap<QString, QString> readStrings(const QString& path) {
    QMap<QString, QString> strings;
    QFile file(path);
    // A missing or unreadable table gives an empty map, so every lookup below falls back to its
    // default or to an empty text.
    if (!file.open(QIODevice::ReadOnly)) return strings;
    // One entry per line: the line "sysEdit" = "Edit"; gives key sysEdit and value Edit. Keys
    // cannot hold a quote, values may, and comments, blank lines and entries split over lines do
    // not match and are skipped.
    static const QRegularExpression line(R"re(^"([^"]+)"\s*=\s*"(.*)";\s*$)re");
    // Trimming each piece also drops the carriage return of files with Windows line ends, which
    // would otherwise stop the trailing ; from ending the line.
    for (const QString& text : QString::fromUtf8(file.readAll()).split('\n')) {
        auto match = line.match(text.trimmed());
        // insert replaces, so when a key appears twice the later line wins.
        if (match.hasMatch()) strings.insert(match.captured(1), match.captured(2));
    }
    return strings;
}

// pointSize is applied as a pixel size; 0 keeps the label's default size. Bold is set either way,
// so false also clears any inherited bold.
QLabel* label(const QString& text, int pointSize = 0, bool bold = false) {
    auto* item = new QLabel(text);
    item->setWordWrap(true);
    QFont font = item->font();
    if (pointSize > 0) font.setPixelSize(pointSize);
    font.setBold(bold);
    item->setFont(font);
    return item;
}

QLabel* picture(const QString& path, int width) {
    auto* item = new QLabel;
    QPixmap pixels(path);
    // Height follows the width in proportion; a file that cannot be read gives a null pixmap and
    // an empty label.
    item->setPixmap(pixels.scaledToWidth(width, Qt::SmoothTransformation));
    return item;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Without an argument the resources are looked for under the working directory.
    const QString resources = argc > 1 ? QString(argv[1]) : QString(".");
    auto text = readStrings(resources + "/en.lproj/Localizable.strings");
    const auto kit = readStrings(resources + "/CorvaleKit_CorvaleKit.bundle/en.lproj/Localizable.strings");
    // Kit entries are inserted after the application's, so a key found in both takes the kit's
    // text.
    for (auto it = kit.begin(); it != kit.end(); ++it) text.insert(it.key(), it.value());
    // The pictures are per language; an older bundle keeps them beside the tables.
    auto resource = [&](const QString& name) {
        const QString localized = resources + "/en.lproj/" + name;
        return QFile::exists(localized) ? localized : resources + "/" + name;
    };

    QWidget window;
    window.setWindowTitle("Lumeno");
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* menus = new QMenuBar;
    QMenu* edit = menus->addMenu(text.value("sysEdit", "Edit"));
    for (const char* key : {"sysSelectAll", "sysCut", "sysCopy", "sysPaste", "sysUndo", "sysRedo", "sysDelete"})
        edit->addAction(text.value(key, key));
    outer->setMenuBar(menus);

    auto* scroll = new QScrollArea;
    // The content takes the viewport's width, so the word-wrapped labels wrap to the window
    // instead of widening it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(picture(resources + "/AppIcon.png", 52));
    header->addWidget(label(text.value("textActiveGuide"), 26, true));
    // The stretch pushes the update button to the far right of the header.
    header->addStretch();
    auto* update = new QPushButton(text.value("sysCheckForUpdates"));
    update->setFlat(true);
    header->addWidget(update);
    column->addLayout(header);

    auto* features = new QFrame;
    features->setFrameShape(QFrame::StyledPanel);
    auto* featureColumn = new QVBoxLayout(features);
    featureColumn->setSpacing(8);
    featureColumn->addWidget(label(text.value("sysFeatures"), 15, true));
    // Numbers the five features 1 to 5 in the order of the keys.
    int number = 1;
    for (const char* key : {"textInsideFinderSelectFilesThen", "textSupportSuperResolutionAiEnh",
                            "textSupportAnimateGifToAnimateW", "textQuickRivelleDataToClipboa",
                            "textQuickGetImageHtmlBase64Code"})
        featureColumn->addWidget(label(QString::number(number++) + ". " + text.value(key)));
    column->addWidget(features);
    auto* notice = label(text.value("textLumenoFinderNeedActive"));
    notice->setStyleSheet("color: #0a60ff");
    column->addWidget(notice);

    column->addWidget(label(text.value("textStep1ClickButton"), 18));
    auto* action = new QHBoxLayout;
    action->addWidget(label(QString::fromUtf8(" \xF0\x9F\x91\x89 ")));
    auto* open = new QPushButton(text.value("textFinderPrefPane"));
    open->setDefault(true);
    action->addWidget(open);
    action->addStretch();
    column->addLayout(action);
    column->addWidget(label(text.value("textStep2SelectQuickAction"), 18));
    auto* pictures = new QHBoxLayout;
    pictures->addWidget(picture(resource("macos-active-step1.png"), 300));
    pictures->addWidget(picture(resource("macos-active-step2.png"), 300));
    pictures->addStretch();
    column->addLayout(pictures);
    column->addWidget(label(text.value("textStepFinal"), 18));
    auto* animation = new QLabel;
    // The label is the movie's parent, so the movie is deleted with it.
    auto* movie = new QMovie(resource("macos-use.gif"), QByteArray(), animation);
    // Every frame is scaled to 600 by 422, whatever the file's own size.
    movie->setScaledSize(QSize(600, 422));
    animation->setMovie(movie);
    movie->start();
    column->addWidget(animation);
    column->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll);

    // Resized before show so the first frame already has its final size.
    window.resize(900, 819);
    window.show();
    return QApplication::exec();
}
