/*
 * Checks that applying the desktop palette dark, then light, changes how the menu bar, an alert
 * and a file dialog actually draw, measured by mean pixel lightness, and that each widget's window
 * colour matches the palette for that scheme.
 */
#include "System/AppKit/Qt/QtDesktopPalette.h"

#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>

#include "System/AppKit/NSMenu.h"
#include "System/AppKit/NSMenuItem.h"
#include "System/AppKit/NSWindow.h"
#include "System/AppKit/Qt/QtWindowPeer.h"
#include "tests/System/AppKit/Qt/DesktopFixture.h"

namespace {

using QtDesktopPaletteTest = corvale::test::DesktopFixture;

// The mean lightness (0 black, 1 white) of what a widget draws.
double lightness(QWidget& widget) {
    // One pixel format lets every pixel go through QColor the same way.
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += QColor(image.pixel(x, y)).lightnessF();
    // The division is reached only for a non-null image; -1 marks a null grab.
    return image.isNull() ? -1 : sum / (image.width() * image.height());
}

// Each kind of widget a person meets draws in the desktop's scheme once it is applied: the
// window's menu bar, an alert, the file dialog. Then back to light.
TEST_F(QtDesktopPaletteTest, EveryWidgetDrawsInTheDesktopsScheme) {
    auto menu = std::make_shared<sys::NSMenu>("");
    auto edit = std::make_shared<sys::NSMenuItem>("Edit", "", "");
    edit->setSubmenu(std::make_shared<sys::NSMenu>("Edit"));
    menu->addItem(edit);
    sys::NSApplication::shared().setMainMenu(menu);
    auto window = sys::NSWindow::make(sys::NSRect{{0, 0}, {400, 300}},
                                      sys::NSWindowStyleMask::titled | sys::NSWindowStyleMask::closable);
    window->makeKeyAndOrderFront();
    auto* shown = sys::QtWindowPeer::widgetOf(*window);
    ASSERT_TRUE(shown);
    // The menu bar shows up in the window only after a while, so the test waits for it.
    ASSERT_TRUE(waitFor([&] { return shown->findChild<QMenuBar*>() != nullptr; }));
    QMenuBar* menuBar = shown->findChild<QMenuBar*>();

    QMessageBox alert(QMessageBox::Warning, "Title", "Something happened.", QMessageBox::Ok);
    QFileDialog panel(nullptr, "Open");
    // A Qt-drawn dialog, which can be grabbed and takes the application palette.
    panel.setOption(QFileDialog::DontUseNativeDialog);
    struct Kind {
        const char* label;
        QWidget* widget;
    };
    const Kind kinds[] = {{"menu bar", menuBar}, {"alert", &alert}, {"file dialog", &panel}};
    // Dark runs first, so the loop ends with light applied.
    for (bool dark : {true, false}) {
        sys::QtDesktopPalette::apply(dark);
        // Lets the palette change reach the widgets before they are grabbed.
        QApplication::processEvents();
        for (const auto& kind : kinds) {
            SCOPED_TRACE(std::string(kind.label) + (dark ? " dark" : " light"));
            // Widgets that were never shown get at least 200 by 24 to draw into.
            kind.widget->resize(kind.widget->sizeHint().expandedTo(QSize(200, 24)));
            const double seen = lightness(*kind.widget);
            if (dark) EXPECT_LT(seen, 0.35);
            else EXPECT_GT(seen, 0.75);
            EXPECT_EQ(kind.widget->palette().color(QPalette::Window), sys::QtDesktopPalette::palette(dark).color(QPalette::Window));
        }
    }
    window->close();
}

}  // namespace
