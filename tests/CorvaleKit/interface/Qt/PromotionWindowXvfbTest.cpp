/*
 * Opens the promotion window with every app id except unset on a private X server started once for
 * the suite, grabs the whole screen and checks that the first visible cards show coloured icon
 * pixels where they should be. The window is waited on until exposed and its hosting view until no
 * pass is pending, with a short pause before the grab. Card positions come from the view graph by
 * identifier and are shifted by the content's global origin into screen coordinates.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdlib>
#include <string>

#include "CorvaleKit/foundation/MyAppsId.h"
#include "CorvaleKit/interface/TorvaneAppsWin.h"
#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSImage.h"
#include "System/AppKit/Qt/QtWindowPeer.h"
#include "System/UI/NSHostingView.h"
#include "tests/System/AppKit/Qt/XvfbServer.h"
#include "tests/System/UI/Qt/HostingFixture.h"
#include "tests/support/KitTestApp.h"

namespace {

using namespace sys;
using corvale::MyAppsId;

class PromotionWindowXvfbTest : public corvale::test::HostingFixture {
protected:
    // Runs once before any test in the suite, so all its tests share the private server.
    static void SetUpTestSuite() {
        startDesktopOnPrivateXServer();
    }
    void SetUp() override {
        corvale::test::HostingFixture::SetUp();
        corvale::test::useKitTestApp();
    }
};

// Whether the screen shows, at a card, something other than the window's plain background:
// the icon's pixels (saturated colour) inside the card's icon column.
bool colourfulPixelsIn(const QImage& image, const QRect& area) {
    int colourful = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        for (int x = area.left(); x <= area.right(); x += 2) {
            if (!image.rect().contains(x, y)) continue;
            if (QColor(image.pixel(x, y)).hsvSaturation() > 90) ++colourful;
        }
    }
    return colourful > 20;
}

TEST_F(PromotionWindowXvfbTest, TheWindowOpenedAsAnApplicationWouldShowsItsCards) {
    std::vector<MyAppsId> apps;
    // Every case except unset is shown.
    for (MyAppsId id : MyAppsId::allCases()) {
        if (id != MyAppsId::unset) apps.push_back(id);
    }
    corvale::CorvaleAppViews::openMoreOfMyAppsWin(apps);
    auto windows = NSApplication::shared().windows();
    ASSERT_EQ(windows.size(), 1u);
    auto window = windows[0];
    auto* widget = QtWindowPeer::widgetOf(*window);
    ASSERT_TRUE(widget);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget, 10000));
    auto hosting = std::dynamic_pointer_cast<NSHostingView>(window->contentView());
    ASSERT_TRUE(hosting);
    ASSERT_TRUE(waitFor([&] { return !hosting->hasPendingPass(); }));
    QTest::qWait(300);  // the window manager-less server shows what was painted

    // grabWindow(0) grabs the whole screen, so the picture holds what the server actually shows
    // rather than the view's own drawing.
    QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const std::string path = std::string(CORVALE_BUILD_DIR) + "/promotion-window-xvfb.png";
    screen.save(QString::fromStdString(path));
    ASSERT_FALSE(screen.isNull());

    // Where the window's content lies on the screen, and the first cards in it.
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    int cardsSeen = 0;
    for (MyAppsId id : apps) {
        auto card = hosting->graph().frame("card-" + std::to_string(id.rawValue()));
        ASSERT_TRUE(card) << id.description();
        // A card whose top plus 80 falls below the content height is skipped and not counted.
        if (card->origin.y + 80 > window->contentRect(window->frame()).size.height) continue;  // below the fold
        // The icon area is 64 by 64, 10 in from the card's top-left corner, shifted by the
        // content's global origin.
        QRect icon(origin.x() + static_cast<int>(card->origin.x) + 10, origin.y() + static_cast<int>(card->origin.y) + 10, 64, 64);
        EXPECT_TRUE(colourfulPixelsIn(screen, icon)) << id.description() << " at " << icon.x() << "," << icon.y() << " in " << path;
        ++cardsSeen;
    }
    // At least two cards must have been within the window and checked.
    EXPECT_GE(cardsSeen, 2) << "the first cards lie in the window";
}

}  // namespace
