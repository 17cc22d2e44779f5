#include "System/AppKit/Qt/DesktopIntegration.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QTranslator>
#include <QWidget>
#include <cstdlib>

#include "System/AppKit/DesktopSettingsPages.h"
#include "System/AppKit/Qt/QtDesktopPalette.h"
#include "System/AppKit/Qt/QtMainQueueDriver.h"
#include "System/AppKit/Qt/QtQuickActionsPage.h"
#include "System/AppKit/Qt/QtResponder.h"
#include "System/AppKit/Qt/QtTranslations.h"
#include "System/AppKit/Qt/QtWindowing.h"
#include "System/AppKit/SettingsPageHandler.h"
#include "System/AppKit/WorkspaceRecorder.h"
#include "System/Foundation/Bundle.h"
#include "System/Services/DBus/DesktopServices.h"

namespace sys {

namespace {

// Qt keeps argc by reference for the application's life.
int defaultArgc = 1;
char defaultName[] = "corvale";
char* defaultArgv[] = {defaultName, nullptr};

void chooseOffscreenWithoutDisplay() {
    auto unset = [](const char* name) {
        const char* value = std::getenv(name);
        return !value || !*value;
    };
    if (unset("QT_QPA_PLATFORM") && unset("DISPLAY") && unset("WAYLAND_DISPLAY")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
}

// Settings addresses go to the recorder as any other address would.
class RecordedSettingsPages : public SettingsPageHandler {
public:
    explicit RecordedSettingsPages(std::shared_ptr<WorkspaceRecorder> recorder) : recorder_(std::move(recorder)) {}
    bool openSettings(const URL& address) override { return recorder_->open(address); }

private:
    std::shared_ptr<WorkspaceRecorder> recorder_;
};

// Our own page answers the quick-action addresses; the desktop's settings every other.
class DesktopSettingsRouter : public SettingsPageHandler {
public:
    explicit DesktopSettingsRouter(std::shared_ptr<QtQuickActionsPage> quickActions) : quickActions_(std::move(quickActions)) {}
    bool openSettings(const URL& address) override {
        if (QtQuickActionsPage::showsQuickActions(address)) return quickActions_->openSettings(address);
        return DesktopSettingsPages().openSettings(address);
    }

private:
    std::shared_ptr<QtQuickActionsPage> quickActions_;
};

// A script that drives a real window (under Xvfb) still must not open the person's browser or
// settings: asked to record, the desktop keeps its windows and records the addresses.
std::shared_ptr<WorkspaceRecorder> recorderFromEnvironment() {
    auto recording = PlatformIntegration::recordingRequested();
    return recording ? std::make_shared<WorkspaceRecorder>(recording->workspaceLog) : nullptr;
}

}  // namespace

struct DesktopIntegration::Qt {
    std::unique_ptr<detail::QtMainQueueDriver> driver;
    std::shared_ptr<QtWindowing> windowing;
    std::shared_ptr<QtResponder> responder = std::make_shared<QtResponder>();
    std::shared_ptr<DesktopServices> services;
    std::shared_ptr<QtQuickActionsPage> quickActions;
    // Qt's own texts in the user's language; null for English.
    std::shared_ptr<QTranslator> translations;
    // CORVALE_PLATFORM=recording: addresses are written down instead of opened.
    std::shared_ptr<WorkspaceRecorder> recorder;
};

DesktopIntegration::DesktopIntegration() : DesktopIntegration(defaultArgc, defaultArgv) {}

DesktopIntegration::DesktopIntegration(int& argc, char** argv) : qt_(std::make_unique<Qt>()) {
    if (!QApplication::instance()) {
        chooseOffscreenWithoutDisplay();
        // Lives until the process ends: destroying it among the exit handlers would race Qt's
        // own clean-up of its thread data.
        new QApplication(argc, argv);
        auto& bundle = Bundle::main();
        // The class of every window's WM_CLASS, which docks match against the desktop
        // entry's StartupWMClass: the bundle's name, not whatever the program was started as.
        if (auto name = bundle.objectForInfoDictionaryKey("CFBundleName")) {
            if (auto text = name->asString(); text && !text->empty())
                QApplication::setApplicationName(QString::fromStdString(*text));
        }
        if (auto name = bundle.objectForInfoDictionaryKey("CFBundleDisplayName")) {
            if (auto text = name->asString()) QApplication::setApplicationDisplayName(QString::fromStdString(*text));
        }
        // The window manager groups windows and finds the icon by this name.
        if (auto identifier = bundle.bundleIdentifier()) {
            QGuiApplication::setDesktopFileName(QString::fromStdString(*identifier));
        }
    }
    qt_->translations = QtTranslations::install();
    // Windows close only when the model says so; the application ends when it terminates.
    QApplication::setQuitOnLastWindowClosed(false);
    qt_->driver = std::make_unique<detail::QtMainQueueDriver>();
    qt_->windowing = std::make_shared<QtWindowing>();
    qt_->recorder = recorderFromEnvironment();
    // The bus connection needs the Qt application; the look is published on this thread,
    // which runs Qt's loop.
    qt_->services = DesktopServices::connect();
    // One palette for every widget, following the desktop's scheme as the hosted views do.
    qt_->services->publishAppearance([](bool dark) { QtDesktopPalette::apply(dark); });
}

DesktopIntegration::~DesktopIntegration() {
    qt_->driver.reset();
    qt_->windowing.reset();
    qt_->services.reset();
    qt_->quickActions.reset();
}

void DesktopIntegration::shutDown() {
    if (!QApplication::instance()) return;
    qt_->quickActions.reset();
    // Windows with a parent (menus, popups) go with it.
    QList<QPointer<QWidget>> windows;
    for (auto* widget : QApplication::topLevelWidgets()) {
        if (!widget->parentWidget()) windows.append(widget);
    }
    for (const auto& window : windows) delete window.data();
    // What was handed to deleteLater goes now too, while there is a Qt to take it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::shared_ptr<Responder> DesktopIntegration::responder() { return qt_->responder; }

std::shared_ptr<WindowingBackend> DesktopIntegration::windowing() { return qt_->windowing; }

std::shared_ptr<NotificationBackend> DesktopIntegration::notifications() { return qt_->services->notifications(); }

std::shared_ptr<PowerAssertionBackend> DesktopIntegration::powerAssertions() {
    return qt_->services->powerAssertions();
}

std::shared_ptr<FileViewerBackend> DesktopIntegration::fileViewer() { return qt_->services->fileViewer(); }

std::shared_ptr<AppearanceSource> DesktopIntegration::appearance() { return qt_->services->appearance(); }

}  // namespace sys

namespace sys {

std::shared_ptr<WorkspaceBackend> DesktopIntegration::workspace() {
    if (qt_->recorder) return qt_->recorder;
    return HeadlessIntegration::workspace();
}

std::shared_ptr<SettingsPageHandler> DesktopIntegration::settingsPages() {
    if (qt_->recorder) return std::make_shared<RecordedSettingsPages>(qt_->recorder);
    // Made at the first address, on the main thread, where its window lives.
    if (!qt_->quickActions) qt_->quickActions = std::make_shared<QtQuickActionsPage>();
    return std::make_shared<DesktopSettingsRouter>(qt_->quickActions);
}

}  // namespace sys
