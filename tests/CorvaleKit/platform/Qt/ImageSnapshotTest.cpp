#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "CorvaleKit/foundation/CorvaleIcons.h"
#include "CorvaleKit/platform/ImageExt.h"
#include "System/Graphics/CGImage.h"
#include "System/UI/Qt/QtHosting.h"
#include "System/UI/Views.h"
#include "tests/support/TempHome.h"

namespace {

using namespace sys;

// Snapshots are drawn by the toolkit's painter: Qt's offscreen platform, one application.
class ImageSnapshotTest : public corvale::test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        static bool installed = [] {
            if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
            static int argc = 1;
            static char name[] = "snapshot-test";
            static char* argv[] = {name, nullptr};
            if (!QApplication::instance()) new QApplication(argc, argv);
            QtHosting::install();
            return true;
        }();
        (void)installed;
    }
};

TEST_F(ImageSnapshotTest, AViewIsDrawnAtItsFittingSize) {
    View view = Color(1, 0, 0, 1).frame(60, 30);
    auto image = corvale::snapshot(view);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (CGSize{60, 30}));
    auto pixels = image->cgImage();
    ASSERT_TRUE(pixels);
    auto middle = pixels->pixel(pixels->width() / 2, pixels->height() / 2);
    EXPECT_EQ(middle[0], 255);
    EXPECT_EQ(middle[1], 0);
    EXPECT_EQ(middle[3], 255);
}

TEST_F(ImageSnapshotTest, FlippedImagesAreMirroredAboutTheirCentre) {
    // Left half red, right half blue; mirrored left to right, blue comes first.
    View halves = HStack(VerticalAlignment::center, 0, {Color(1, 0, 0, 1).frame(20, 20), Color(0, 0, 1, 1).frame(20, 20)});
    auto picture = corvale::snapshot(halves);
    ASSERT_TRUE(picture && picture->cgImage());
    auto flipped = corvale::snapshot(corvale::flipH(Image(std::shared_ptr<const NSImage>(picture))).frame(40, 20));
    ASSERT_TRUE(flipped && flipped->cgImage());
    auto first = flipped->cgImage()->pixel(flipped->cgImage()->width() / 8, flipped->cgImage()->height() / 2);
    EXPECT_LT(first[0], 60);
    EXPECT_GT(first[2], 200);
}

// The kit's symbols are drawn as their shapes, not as a font's glyph (or a "?" where the font
// has none): where each shape has ink and where it has none, at four pixels a point.
TEST_F(ImageSnapshotTest, SymbolsAreDrawnAsTheirShapes) {
    using Point = std::pair<double, double>;  // a share of the image's width and height
    struct Case {
        const char* label;
        View icon;
        double ratio;  // width for a height of 1
        std::vector<Point> ink, bare;
    };
    const Case cases[] = {
        {"error12, a filled triangle with the mark cut out", corvale::CorvaleIcons::error12(), 1.12,
         {{0.25, 0.82}, {0.75, 0.82}, {0.5, 0.2}, {0.62, 0.6}},
         {{0.06, 0.15}, {0.94, 0.15}, {0.5, 0.5}, {0.5, 0.72}}},
        {"info12, a ring round an i", corvale::CorvaleIcons::info12(), 1.0,
         {{0.06, 0.5}, {0.94, 0.5}, {0.5, 0.06}, {0.5, 0.3}, {0.5, 0.62}},
         {{0.25, 0.5}, {0.75, 0.5}, {0.5, 0.385}, {0.02, 0.02}}},
        {"the missing-image cloud", Image::systemName("exclamationmark.icloud").resizable().aspectRatio(ContentMode::fit).frame(std::nullopt, 12),
         1.4, {{0.3, 0.88}, {0.514, 0.45}, {0.514, 0.74}}, {{0.02, 0.05}, {0.25, 0.66}, {0.97, 0.1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QImage drawn = QtHosting::render(c.icon, std::nullopt, 4);
        {
            // Over white and enlarged, to be looked at.
            QImage seen(drawn.size() * 4, QImage::Format_ARGB32);
            seen.fill(Qt::white);
            QPainter painter(&seen);
            painter.drawImage(seen.rect(), drawn);
            painter.end();
            seen.save(QString::fromStdString(std::string(CORVALE_BUILD_DIR) + "/symbol-" + std::to_string(&c - cases) + ".png"));
        }
        ASSERT_EQ(drawn.height(), 48);
        EXPECT_NEAR(drawn.width(), 48 * c.ratio, 1.5);
        auto alpha = [&](const Point& p) {
            return qAlpha(drawn.pixel(std::min(drawn.width() - 1, static_cast<int>(p.first * drawn.width())),
                                      std::min(drawn.height() - 1, static_cast<int>(p.second * drawn.height()))));
        };
        for (const auto& p : c.ink) EXPECT_GT(alpha(p), 160) << "ink at " << p.first << ", " << p.second;
        for (const auto& p : c.bare) EXPECT_LT(alpha(p), 40) << "nothing at " << p.first << ", " << p.second;
    }
}

}  // namespace
