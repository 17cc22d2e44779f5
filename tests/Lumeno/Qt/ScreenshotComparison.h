#pragma once

#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace corvale::test {

// A grabbed window against its stored picture (tests/fixtures/screenshots/NAME.png), within a
// tolerance that lets antialiasing differ and nothing else: the same size, a mean difference
// of at most 2 per channel, and at most 0.5 % of the pixels differing by more than 48 in any
// channel. With CORVALE_UPDATE_SCREENSHOTS=1 the grab is stored instead (look at each one
// before committing it). A mismatch leaves the grab beside the test for a look.
struct ScreenshotVerdict {
    bool matches = false;
    std::string why;
};

inline ScreenshotVerdict compareWithStored(const QImage& grabbed, const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path stored = fs::path(CORVALE_FIXTURES_DIR) / "screenshots" / (name + ".png");
    const QImage actual = grabbed.convertToFormat(QImage::Format_RGB32);
    if (const char* update = std::getenv("CORVALE_UPDATE_SCREENSHOTS"); update && std::string(update) == "1") {
        fs::create_directories(stored.parent_path());
        return {actual.save(QString::fromStdString(stored.string())), "stored as " + stored.string()};
    }
    const QImage expected = QImage(QString::fromStdString(stored.string())).convertToFormat(QImage::Format_RGB32);
    auto keep = [&] { actual.save(QString::fromStdString((fs::current_path() / (name + ".actual.png")).string())); };
    if (expected.isNull()) return {false, "no stored picture " + stored.string()};
    if (expected.size() != actual.size()) {
        keep();
        return {false, "size " + std::to_string(actual.width()) + "x" + std::to_string(actual.height()) + ", stored " +
                           std::to_string(expected.width()) + "x" + std::to_string(expected.height())};
    }
    double total = 0;
    long far = 0;
    for (int y = 0; y < actual.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        const auto* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            const int dr = std::abs(qRed(a[x]) - qRed(e[x])), dg = std::abs(qGreen(a[x]) - qGreen(e[x])),
                      db = std::abs(qBlue(a[x]) - qBlue(e[x]));
            total += dr + dg + db;
            if (std::max({dr, dg, db}) > 48) ++far;
        }
    }
    const double pixels = double(actual.width()) * actual.height();
    const double mean = total / (3 * pixels);
    const double farShare = far / pixels;
    if (mean <= 2 && farShare <= 0.005) return {true, ""};
    keep();
    return {false, "mean difference " + std::to_string(mean) + ", " + std::to_string(farShare * 100) +
                       " % of the pixels far off; the grab is " + (fs::current_path() / (name + ".actual.png")).string()};
}

}  // namespace corvale::test
