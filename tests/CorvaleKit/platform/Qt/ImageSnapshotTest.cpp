#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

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

}  // namespace
