/*
 * Turns alert and panel requests into modal Qt dialogs and reads the person's choice back into the
 * request's answer type. runAlert makes sure a request has at least one button, then uses a
 * QMessageBox, or a hand-built QDialog when the request carries a text field; either way the
 * buttons answer 1000 upward in the order given. runPanel sets up a QFileDialog subclass from the
 * request's kind and permissions, and nameFilters turns the content types into its filters. Each
 * dialog is parented to the request's window or the key window, and exec blocks until it is
 * answered.
 */
#include "System/AppKit/Qt/QtResponder.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSWindow.h"
#include "System/AppKit/Qt/QtDesktopPalette.h"
#include "System/AppKit/Qt/QtWindowPeer.h"
#include "System/Foundation/UTType.h"

namespace sys {

namespace {

// The window a dialog belongs to: the sheet's window, else the key window (for placement).
QWidget* ownerWidget(long windowNumber) {
    // A window number of 0 means no sheet, so the key window owns the dialog; a number that
    // matches no window, or a window without a Qt peer, leaves the dialog unparented.
    auto& app = NSApplication::shared();
    auto window = windowNumber ? app.windowWithWindowNumber(windowNumber) : app.keyWindow();
    return window ? QtWindowPeer::widgetOf(*window) : nullptr;
}

// A sheet blocks only its owner window; every other presentation blocks all of the application's
// windows.
void setModality(QWidget& dialog, AlertRequest::Presentation presentation) {
    dialog.setWindowModality(presentation == AlertRequest::Presentation::sheet ? Qt::WindowModal
                                                                               : Qt::ApplicationModal);
}

// An alert or panel asked for in a given appearance gets that scheme's palette; any other
// follows the application's.
void applyAppearance(QWidget& dialog, const std::string& appearance) {
    // "Dark" is tested first, so any name containing it gets the dark palette; an empty or
    // unrecognised name leaves the dialog on the application's palette.
    bool dark = appearance.find("Dark") != std::string::npos;
    bool light = appearance == "NSAppearanceNameAqua" || appearance.find("Light") != std::string::npos;
    if (dark || light) QtDesktopPalette::applyTo(dialog, dark);
}

// The warning style, and any style not listed, shows the warning icon.
QMessageBox::Icon icon(AlertRequest::Style style) {
    switch (style) {
        case AlertRequest::Style::critical: return QMessageBox::Critical;
        case AlertRequest::Style::informational: return QMessageBox::Information;
        case AlertRequest::Style::warning: break;
    }
    return QMessageBox::Warning;
}

// A button's response: 1000 for the first, 1001 for the second, 1002 for the third.
long responseOf(int index) { return 1000 + index; }

AlertAnswer runMessageBox(const AlertRequest& request) {
    QMessageBox box(ownerWidget(request.windowNumber));
    box.setIcon(icon(request.style));
    // The message is the alert's bold line, as on the platform; the texts are shown as text.
    box.setTextFormat(Qt::RichText);
    // Rich text is needed for the bold tag, so both texts are escaped first; the informative
    // text's line breaks become <br> so they survive as rich text.
    box.setText("<b>" + QString::fromStdString(request.messageText).toHtmlEscaped() + "</b>");
    box.setInformativeText(QString::fromStdString(request.informativeText).toHtmlEscaped().replace('\n', "<br>"));
    std::vector<QPushButton*> buttons;
    for (std::size_t i = 0; i < request.buttons.size(); ++i) {
        // The first button accepts, the second rejects and the rest are extra actions; three
        // buttons get accept, reject and action.
        auto role = i == 0 ? QMessageBox::AcceptRole : i == 1 ? QMessageBox::RejectRole : QMessageBox::ActionRole;
        buttons.push_back(box.addButton(QString::fromStdString(request.buttons[i]), role));
    }
    // runAlert guarantees at least one button, so front() always exists here.
    box.setDefaultButton(buttons.front());
    // Escape answers the second button (the platform's Cancel), or the only one.
    box.setEscapeButton(buttons.size() > 1 ? buttons[1] : buttons.front());
    setModality(box, request.presentation);
    applyAppearance(box, request.appearance);
    box.exec();
    AlertAnswer answer;
    // Starts at the first button's answer; the loop replaces it with the index of the clicked
    // button, so the third button gives 1002.
    answer.response = responseOf(0);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i]) answer.response = responseOf(static_cast<int>(i));
    }
    return answer;
}

AlertAnswer runTextAlert(const AlertRequest& request) {
    QDialog dialog(ownerWidget(request.windowNumber));
    dialog.setWindowTitle(QString::fromStdString(request.messageText));
    auto* layout = new QVBoxLayout(&dialog);
    if (!request.messageText.empty()) {
        auto* message = new QLabel(QString::fromStdString(request.messageText));
        QFont bold = message->font();
        bold.setBold(true);
        message->setFont(bold);
        layout->addWidget(message);
    }
    if (!request.informativeText.empty()) {
        auto* informative = new QLabel(QString::fromStdString(request.informativeText));
        informative->setWordWrap(true);
        layout->addWidget(informative);
    }
    // Only reached when textField is set, as runAlert checks; the field's final text goes back in
    // the answer whichever button ends the dialog.
    auto* field = new QLineEdit(QString::fromStdString(*request.textField));
    field->setMinimumWidth(200);
    layout->addWidget(field);
    auto* box = new QDialogButtonBox;
    std::vector<QPushButton*> buttons;
    long response = responseOf(0);
    for (std::size_t i = 0; i < request.buttons.size(); ++i) {
        auto* button = box->addButton(QString::fromStdString(request.buttons[i]),
                                      i == 0 ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole);
        long code = responseOf(static_cast<int>(i));
        // The lambda writes into the local response, which lives until exec returns; only the
        // first button closes as Accepted, every other as Rejected.
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &response, code] {
            response = code;
            dialog.done(code == 1000 ? QDialog::Accepted : QDialog::Rejected);
        });
        buttons.push_back(button);
    }
    buttons.front()->setDefault(true);
    layout->addWidget(box);
    setModality(dialog, request.presentation);
    applyAppearance(dialog, request.appearance);
    // Escape or the window's close button: the second button's answer, as Escape gives it.
    if (dialog.exec() == QDialog::Rejected && response == responseOf(0) && buttons.size() > 1) response = responseOf(1);
    // With buttons OK, Cancel and More: Escape leaves 1000, which the line above turns into 1001,
    // while a click on More already set 1002, which stays.
    return AlertAnswer{response, field->text().toStdString()};
}

}  // namespace

AlertAnswer QtResponder::runAlert(const AlertRequest& request) {
    // A request with no buttons runs again with a single OK button, so both runners can rely on a
    // first button.
    if (request.buttons.empty()) {
        AlertRequest withOK = request;
        withOK.buttons.push_back("OK");
        return runAlert(withOK);
    }
    return request.textField ? runTextAlert(request) : runMessageBox(request);
}

// Each known content type becomes one filter labelled by its identifier; unknown identifiers and
// types that end with no patterns are skipped, so the result can be shorter than the input or
// empty.
std::vector<std::string> QtResponder::nameFilters(const std::vector<std::string>& contentTypes) {
    std::vector<std::string> filters;
    QMimeDatabase mimes;
    for (const auto& identifier : contentTypes) {
        auto type = UTType::type(identifier);
        if (!type) continue;
        QStringList patterns;
        for (const auto& mime : type->mimeTypes()) {
            auto known = mimes.mimeTypeForName(QString::fromStdString(mime));
            // MIME patterns come first; only a type with no known MIME type falls back to its own
            // extensions, so an extension "abc" gives "*.abc".
            if (known.isValid()) patterns += known.globPatterns();
        }
        if (patterns.isEmpty()) {
            for (const auto& extension : type->filenameExtensions()) patterns += "*." + QString::fromStdString(extension);
        }
        // An abstract type ("public.image") has no MIME type of its own: it stands for every
        // MIME type whose content type conforms to it.
        if (patterns.isEmpty()) {
            // This scan walks Qt's whole MIME database once for each abstract type.
            for (const auto& mime : mimes.allMimeTypes()) {
                auto concrete = UTType::typeWithMIMEType(mime.name().toStdString());
                if (concrete && concrete->conforms(*type)) patterns += mime.globPatterns();
            }
        }
        // Conforming types can share patterns, so duplicates are dropped before the patterns are
        // joined with spaces.
        patterns.removeDuplicates();
        if (patterns.isEmpty()) continue;
        QString label = QString::fromStdString(type->identifier());
        filters.push_back((label + " (" + patterns.join(' ') + ")").toStdString());
    }
    return filters;
}

namespace {

// Qt's dialog picks either files or folders. A panel that allows both takes what the person
// selected when they accept, a folder included; a double click still goes into a folder.
class FileOrFolderDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    // Set by runPanel only when both files and folders may be chosen.
    bool choosesFolders = false;

    void accept() override {
        const QStringList chosen = selectedFiles();
        // Every chosen path must already exist, so a typed name that does not exist still goes
        // through Qt's own checks.
        const bool allExist = !chosen.isEmpty() && std::all_of(chosen.begin(), chosen.end(), [](const QString& path) {
            return QFileInfo::exists(path);
        });
        const bool folder = std::any_of(chosen.begin(), chosen.end(), [](const QString& path) { return QFileInfo(path).isDir(); });
        // Qt's own accept would go into the folder instead of choosing it.
        if (choosesFolders && allExist && folder) return QDialog::accept();
        QFileDialog::accept();
    }
};

}  // namespace

PanelAnswer QtResponder::runPanel(const PanelRequest& request) {
    FileOrFolderDialog dialog(ownerWidget(request.windowNumber), QString::fromStdString(request.title),
                              QString::fromStdString(request.directory));
    bool save = request.kind == PanelRequest::Kind::save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (save) {
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!request.nameFieldValue.empty()) dialog.selectFile(QString::fromStdString(request.nameFieldValue));
    } else if (request.canChooseDirectories && request.canChooseFiles) {
        dialog.setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dialog.choosesFolders = true;
        // The desktop portal's chooser takes files or folders, never both: Qt's own dialog serves.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    } else if (request.canChooseDirectories) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dialog.setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    // The option is inverted: resolvesAliases true leaves symlink resolution on.
    dialog.setOption(QFileDialog::DontResolveSymlinks, !request.resolvesAliases);
    // Without permission to create folders, the dialog's file system model is read-only.
    if (!request.canCreateDirectories) dialog.setOption(QFileDialog::ReadOnly, true);
    if (!request.prompt.empty()) dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
    QStringList filters;
    for (const auto& filter : nameFilters(request.allowedContentTypes)) filters += QString::fromStdString(filter);
    // With no filters every file is listed.
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (request.floating) dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setModality(dialog, request.presentation);
    PanelAnswer answer;
    // A cancelled panel returns the default answer with no paths; an accepted one answers 1 with
    // each selection as an absolute path.
    if (dialog.exec() != QDialog::Accepted) return answer;
    answer.response = 1;
    for (const auto& file : dialog.selectedFiles()) answer.paths.push_back(QFileInfo(file).absoluteFilePath().toStdString());
    return answer;
}

}  // namespace sys
