/*
 * Runs the kit's confirmation and prompt dialogs on the real Qt desktop integration. Each test
 * installs it, and teardown restores the integration that came before. The integration is created
 * once per process and reused, with the offscreen platform chosen when no display is set. Before
 * each call a hook is registered that reads or clicks the modal dialog, so the blocking call
 * returns the answer the case chose.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>

#include "CorvaleKit/foundation/KitDefaults.h"
#include "CorvaleKit/platform/MacOSKit.h"
#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSWindow.h"
#include "System/AppKit/PlatformIntegration.h"
#include "System/AppKit/Qt/DesktopIntegration.h"
#include "tests/System/AppKit/Qt/ModalDialogs.h"
#include "tests/support/KitTestApp.h"
#include "tests/support/TempHome.h"

namespace {

using corvale::MacOSKit;

// The real desktop, dialogs and all, one per process (Qt allows one application); without a
// display Qt's offscreen platform serves.
class KitDialogsDesktopTest : public corvale::test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // Static, so the first test builds it and every later test reuses the same one.
        static std::shared_ptr<sys::DesktopIntegration> desktop = [] {
            // A final argument of 0 keeps any QT_QPA_PLATFORM already set.
            if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
            return std::make_shared<sys::DesktopIntegration>();
        }();
        // Kept so TearDown can put the previous integration back.
        previous_ = sys::PlatformIntegration::current();
        sys::PlatformIntegration::install(desktop);
        sys::NSApplication::setShared(std::make_shared<sys::NSApplication>());
        corvale::test::useKitTestApp();
    }
    void TearDown() override {
        // The application is dropped and Qt's pending events processed before the previous
        // integration returns.
        sys::NSApplication::setShared(nullptr);
        QApplication::processEvents();
        sys::PlatformIntegration::install(previous_);
        TempHome::TearDown();
    }

private:
    std::shared_ptr<sys::PlatformIntegration> previous_;
};

// What the person saw in the dialog.
struct Seen {
    QString informative;
    QStringList buttons;
    QColor background;
};

TEST_F(KitDialogsDesktopTest, AConfirmationIsARealDialogInTheKitsLook) {
    auto window = sys::NSWindow::make(sys::NSRect{{100, 100}, {400, 300}}, sys::NSWindowStyleMask::titled);
    const struct {
        const char* label;
        bool light;
        const char* press;
        bool result;
        QColor background;
    } cases[] = {
        {"dark by default, cancelled", false, "Cancel", false, QColor(0x32, 0x32, 0x32)},
        {"light when the kit says so, confirmed", true, "OK", true, QColor(0xEC, 0xEC, 0xEC)},
    };
    for (const auto& c : cases) {
        // The scheme is set before the dialog shows, since the background checked below follows
        // it.
        corvale::KitDefaults::color_scheme_light().set(c.light);
        // The confirmation needs a key window (the offscreen platform gives none back after a
        // dialog closed).
        window->makeKeyAndOrderFront();
        ASSERT_TRUE(window->isKeyWindow());
        Seen seen;
        corvale::test::whenModalShown([&seen, press = QString(c.press)](QWidget& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            // Modal widgets other than message boxes are ignored.
            if (!box) return;
            seen.informative = box->informativeText();
            for (auto* button : box->buttons()) seen.buttons << button->text();
            seen.background = box->palette().color(QPalette::Window);
            for (auto* button : box->buttons()) {
                // Clicking the case's button closes the dialog and lets the blocking confirm
                // return.
                if (button->text() == press) button->click();
            }
        });
        // Cancel yields false and OK yields true.
        EXPECT_EQ(MacOSKit::confirm("Delete the old copies?"), c.result) << c.label;
        EXPECT_EQ(seen.informative, "Delete the old copies?") << c.label;
        EXPECT_TRUE(seen.buttons.contains("OK") && seen.buttons.contains("Cancel")) << c.label;
        // Dark grey by default, light grey when color_scheme_light is set.
        EXPECT_EQ(seen.background, c.background) << c.label;
    }
}

TEST_F(KitDialogsDesktopTest, APromptGivesBackWhatThePersonLeftInTheField) {
    // OK returns whatever was left in the field, even empty, and Cancel returns nothing whatever
    // was typed; the default text is replaced in each case.
    corvale::test::clickWhenShown("OK", "");
    EXPECT_EQ(MacOSKit::promptInput("Rename", "The new name", "draft"), "");
    corvale::test::clickWhenShown("OK", "holiday");
    EXPECT_EQ(MacOSKit::promptInput("Rename", "The new name", "draft"), "holiday");
    corvale::test::clickWhenShown("Cancel", "holiday");
    EXPECT_EQ(MacOSKit::promptInput("Rename", "The new name", "draft"), std::nullopt);
}

}  // namespace
