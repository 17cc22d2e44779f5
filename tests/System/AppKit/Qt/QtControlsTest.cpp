/*
 * Checks that a shown window's progress indicator and button appear as Qt widgets, and that
 * changes made on the model objects reach those widgets.
 */
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>

#include "System/AppKit/NSButton.h"
#include "System/AppKit/NSProgressIndicator.h"
#include "System/AppKit/NSWindow.h"
#include "System/AppKit/Qt/QtWindowPeer.h"
#include "tests/System/AppKit/Qt/DesktopFixture.h"

using namespace sys;

namespace {

class QtControlsTest : public corvale::test::DesktopFixture {};

TEST_F(QtControlsTest, ButtonsAndProgressBarsAreQtWidgetsThatFollowTheirModel) {
    auto window = NSWindow::make(NSRect{{0, 0}, {300, 120}}, NSWindowStyleMask::titled);
    auto bar = std::make_shared<NSProgressIndicator>(NSRect{{10, 60}, {280, 20}});
    auto button = std::make_shared<NSButton>(NSRect{{190, 10}, {100, 30}});
    auto target = std::make_shared<NSObject>();
    int clicks = 0;
    target->addAction("press:", [&](NSObject*) { ++clicks; });
    button->setTitle("Cancel");
    button->setAction("press:");
    button->setTarget(target);
    window->contentView()->addSubview(bar);
    window->contentView()->addSubview(button);
    window->makeKeyAndOrderFront();

    // The controls are found among the window's Qt widget's children by Qt type.
    auto* widget = QtWindowPeer::widgetOf(*window);
    ASSERT_TRUE(widget);
    auto* qtBar = widget->findChild<QProgressBar*>();
    auto* qtButton = widget->findChild<QPushButton*>();
    ASSERT_TRUE(qtBar && qtButton);
    // An indeterminate indicator shows as a Qt bar whose maximum is 0.
    EXPECT_EQ(qtBar->maximum(), 0) << "indeterminate: Qt's busy bar";

    bar->setIndeterminate(false);
    bar->setMaxValue(400);
    bar->setDoubleValue(100);
    // 100 of 400 is a quarter, so whatever scale the Qt bar uses, its value times four equals its
    // maximum.
    EXPECT_EQ(qtBar->value() * 4, qtBar->maximum());

    EXPECT_EQ(qtButton->text(), "Cancel");
    // A real Qt click must reach the model's target through its action, counted once.
    QTest::mouseClick(qtButton, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // Title and enabled state set on the model afterwards must show on the same Qt button.
    button->setTitle("Close");
    button->setEnabled(false);
    EXPECT_EQ(qtButton->text(), "Close");
    EXPECT_FALSE(qtButton->isEnabled());
    window->close();
}

}  // namespace
