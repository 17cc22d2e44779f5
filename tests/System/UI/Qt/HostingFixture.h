#pragma once

#include <QApplication>
#include <QImage>
#include <QTest>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "System/AppKit/NSWindow.h"
#include "System/AppKit/Qt/QtViewPeer.h"
#include "System/UI/NSHostingView.h"
#include "System/UI/Qt/HostingDesktopIntegration.h"
#include "System/UI/Qt/QtHostingWidget.h"
#include "tests/System/AppKit/Qt/DesktopFixture.h"

namespace corvale::test {

// The desktop with declarative views hosted, alerts answered from a script.
using HostingFixture = DesktopFixtureOf<Scripted<sys::HostingDesktopIntegration>>;

// A root view shown as the content of a window on the desktop, and the widget hosting it.
struct ShownView {
    std::shared_ptr<sys::NSWindow> window;
    std::shared_ptr<sys::NSHostingView> view;
    sys::QtHostingWidget* widget = nullptr;
};

// The desktop fixture that shows root views in windows.
class HostingWindowFixture : public HostingFixture {
protected:
    // Shows `root` in a new window with `content` size and waits until its first pass is painted.
    static ShownView showHosted(sys::View root, sys::NSSize content, std::uint64_t style) {
        ShownView shown;
        shown.window = sys::NSWindow::make(sys::NSRect{{0, 0}, content}, style);
        shown.view = std::make_shared<sys::NSHostingView>(std::move(root));
        shown.window->setContentView(shown.view);
        shown.window->makeKeyAndOrderFront();
        auto* peer = dynamic_cast<sys::QtViewPeer*>(shown.view->peer());
        shown.widget = peer ? dynamic_cast<sys::QtHostingWidget*>(peer->widget()) : nullptr;
        EXPECT_TRUE(shown.widget);
        if (shown.widget) {
            EXPECT_TRUE(waitFor([&] { return shown.widget->paintCount() > 0 && !shown.view->hasPendingPass(); }));
        }
        return shown;
    }
};

// Compares an image with a committed reference under tests/fixtures/UI, allowing what
// antialiasing and font hinting move: at most `share` of the pixels may differ by more than
// `tolerance` in a channel. With CORVALE_UPDATE_REFERENCES set the reference is written
// instead (after a deliberate change of the look).
inline ::testing::AssertionResult matchesReference(const QImage& image, const std::string& name, double share = 0.01,
                                                   int tolerance = 48) {
    auto path = std::filesystem::path(CORVALE_FIXTURES_DIR) / "UI" / (name + ".png");
    QImage actual = image.convertToFormat(QImage::Format_ARGB32);
    if (std::getenv("CORVALE_UPDATE_REFERENCES")) {
        actual.save(QString::fromStdString(path.string()));
        return ::testing::AssertionSuccess() << "written";
    }
    QImage expected(QString::fromStdString(path.string()));
    if (expected.isNull()) return ::testing::AssertionFailure() << "no reference " << path;
    expected = expected.convertToFormat(QImage::Format_ARGB32);
    if (expected.size() != actual.size()) {
        return ::testing::AssertionFailure() << name << ": size " << actual.width() << "x" << actual.height() << ", reference "
                                             << expected.width() << "x" << expected.height();
    }
    long differing = 0;
    for (int y = 0; y < actual.height(); ++y) {
        auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        auto* b = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            int d = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                              std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
            if (d > tolerance) ++differing;
        }
    }
    double found = static_cast<double>(differing) / (actual.width() * actual.height());
    if (found > share) {
        auto failed = std::filesystem::path(CORVALE_BUILD_DIR) / (name + "-actual.png");
        actual.save(QString::fromStdString(failed.string()));
        return ::testing::AssertionFailure() << name << ": " << found * 100 << " % of the pixels differ (allowed "
                                             << share * 100 << " %); the image drawn is in " << failed;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace corvale::test
