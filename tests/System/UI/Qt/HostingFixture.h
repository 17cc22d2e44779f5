#pragma once

#include <QApplication>
#include <QImage>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "System/UI/Qt/HostingDesktopIntegration.h"
#include "tests/System/AppKit/Qt/DesktopFixture.h"

namespace corvale::test {

// The desktop with declarative views hosted, alerts answered from a script.
using HostingFixture = DesktopFixtureOf<Scripted<sys::HostingDesktopIntegration>>;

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
