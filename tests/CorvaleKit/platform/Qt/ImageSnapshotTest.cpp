#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "CorvaleKit/foundation/CorvaleIcons.h"
#include "CorvaleKit/platform/ImageExt.h"
#include "System/AppKit/NSColor.h"
#include "System/AppKit/NSImage.h"
#include "System/AppKit/NSView.h"
#include "System/Graphics/CGImage.h"
#include "System/UI/NSHostingView.h"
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

// Image(nsNilable:size:) in a window draws the picture as it is when drawn: painted over,
// the next frame shows the new paint. A plain view's snapshot is its area with what its
// subviews show; a view of no size gives the empty image.
TEST_F(ImageSnapshotTest, NilableImagesAndSnapshotsShowWhatIsThereWhenDrawn) {
    auto picture = corvale::imageWithColor(*NSColor::red(), {20, 20});
    View shown = corvale::ImageExt::nsNilable(picture, {40, 40});
    auto colourAt = [](const QImage& image, int x, int y) { return QColor::fromRgba(image.pixel(x, y)); };
    QImage first = QtHosting::render(shown, std::nullopt, 1);
    ASSERT_EQ(first.size(), QSize(40, 40));
    EXPECT_GT(colourAt(first, 20, 20).red(), 200);
    picture->lockFocus();
    corvale::imageWithColor(*NSColor::blue(), {20, 20})->draw(CGRect{{0, 0}, {20, 20}}, CGRect{}, NSCompositingOperation::copy, 1.0);
    picture->unlockFocus();
    QImage second = QtHosting::render(shown, std::nullopt, 1);
    EXPECT_LT(colourAt(second, 20, 20).red(), 60);
    EXPECT_GT(colourAt(second, 20, 20).blue(), 200);

    // A plain view 100 x 60 holding a hosting view at x 10, y 10 (from the bottom), 40 x 20.
    sys::NSView plain(NSRect{{0, 0}, {100, 60}});
    auto inner = std::make_shared<NSHostingView>(Color(1, 0, 0, 1));
    inner->setFrame(NSRect{{10, 10}, {40, 20}});
    plain.addSubview(inner);
    auto snap = corvale::snapshot(plain);
    ASSERT_TRUE(snap && snap->cgImage());
    EXPECT_EQ(snap->size(), (CGSize{100, 60}));
    auto pixels = snap->cgImage();
    auto at = [&](std::size_t x, std::size_t y) { return pixels->pixel(x * pixels->width() / 100, y * pixels->height() / 60); };
    EXPECT_EQ(at(30, 40)[0], 255) << "the subview, rows counted from the top";
    EXPECT_EQ(at(30, 40)[3], 255);
    EXPECT_EQ(at(30, 15)[3], 0) << "above the subview: clear";
    EXPECT_EQ(at(80, 40)[3], 0) << "beside it: clear";
    sys::NSView none;
    EXPECT_EQ(corvale::snapshot(none)->size(), (CGSize{0, 0}));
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
