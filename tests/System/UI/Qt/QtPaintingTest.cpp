/*
 * Renders views offscreen with QtHosting::render and checks their pixels. It compares image size
 * against scale, reads single probe points for each effect, and matches whole images against
 * committed references within matchesReference's tolerance. The guide, rendered with its overlay
 * shown, is also saved next to the build.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <string>

#include "System/UI/Qt/QtHosting.h"
#include "System/UI/Views.h"
#include "tests/System/UI/Qt/GuideSample.h"
#include "tests/System/UI/Qt/HostingFixture.h"

namespace {

using namespace sys;
using corvale::test::matchesReference;

using QtPaintingTest = corvale::test::HostingFixture;

QRgb at(const QImage& image, int x, int y) { return image.pixel(x, y); }

TEST_F(QtPaintingTest, ImagesComeAtTheScreensScale) {
    for (CGFloat scale : {1.0, 2.0}) {
        // No size is given, so the view's own 10 by 6 frame decides it; scale 2 gives a 20 by 12
        // image.
        QImage image = QtHosting::render(Color::red().frame(10, 6), std::nullopt, scale);
        EXPECT_EQ(image.width(), 10 * scale);
        EXPECT_EQ(image.height(), 6 * scale);
        // Both opposite corners carry the fill, so it covers the whole scaled image; the expected
        // value is how Color::red is drawn.
        EXPECT_EQ(QColor(at(image, 0, 0)), QColor(255, 59, 48)) << scale;
        EXPECT_EQ(QColor(at(image, image.width() - 1, image.height() - 1)), QColor(255, 59, 48)) << scale;
    }
}

TEST_F(QtPaintingTest, EffectsAreDrawnAsAsked) {
    struct Case {
        const char* label;
        View view;
        QPoint probe;
        std::function<bool(QColor)> expect;
    };
    // Probes are in points at scale 1. Opacity 0.5 of 255 is 127.5, so alpha 126 to 130 passes.
    // The blurred square spans 10 to 20, so x 9 is just outside it. The shadow of the centred
    // square (15 to 25) moves down 8 to reach y 28. The offset moves 8 to 12 over to 16 to 20, and
    // the flip mirrors 0 to 4 onto 16 to 20.
    const Case cases[] = {
        {"a circle is antialiased at its edge", Circle().fill(Color::black()).frame(20, 20), QPoint(2, 2),
         [](QColor c) { return c.alpha() > 0 && c.alpha() < 255; }},
        {"opacity halves the alpha", Color::black().frame(10, 10).opacity(0.5), QPoint(5, 5),
         [](QColor c) { return std::abs(c.alpha() - 128) <= 2; }},
        {"colour inversion turns white black", Color::white().frame(10, 10).colorInvert(), QPoint(5, 5),
         [](QColor c) { return c.alpha() == 255 && c.red() == 0 && c.green() == 0 && c.blue() == 0; }},
        {"a clip shape leaves its corners empty", Color::black().frame(20, 20).clipShape(RoundedRectangle(8)), QPoint(0, 0),
         [](QColor c) { return c.alpha() == 0; }},
        {"a blur spreads past the edge",
         ZStack({Color::clear().frame(30, 30), Color::black().frame(10, 10).blur(3)}), QPoint(9, 15),
         [](QColor c) { return c.alpha() > 10 && c.alpha() < 200; }},
        {"a shadow falls below by its offset",
         ZStack({Color::clear().frame(40, 40), Color::white().frame(10, 10).shadow(Color::black(), 2, 0, 8)}), QPoint(20, 28),
         [](QColor c) { return c.alpha() > 40 && c.red() < 100; }},
        {"an offset moves the drawing", ZStack({Color::clear().frame(20, 20), Color::black().frame(4, 4).offset(8, 0)}),
         QPoint(17, 10), [](QColor c) { return c.alpha() == 255; }},
        {"a flip mirrors the drawing",
         ZStack(Alignment::leading(), {Color::clear().frame(20, 20), Color::black().frame(4, 4)}).scaleEffect(-1, 1),
         QPoint(18, 10), [](QColor c) { return c.alpha() == 255; }},
    };
    for (const auto& c : cases) {
        QImage image = QtHosting::render(c.view);
        QColor got = QColor::fromRgba(image.pixel(c.probe));
        // The case label and the RGBA drawn are printed, so a failure names its case.
        EXPECT_TRUE(c.expect(got)) << c.label << ": " << got.red() << "," << got.green() << "," << got.blue() << "," << got.alpha();
    }
}

TEST_F(QtPaintingTest, ShapesAndControlsMatchTheirReferences) {
    View shapes = HStack({RoundedRectangle(12, RoundedCornerStyle::continuous).fill(Color::blue()).frame(60, 40),
                          RoundedRectangle(12).stroke(Color::red(), 2).frame(60, 40), Circle().fill(Color::green()).frame(40, 40),
                          Capsule().fill(Color::orange()).frame(60, 24)})
                      .padding(8);
    // Each scale has its own reference image.
    EXPECT_TRUE(matchesReference(QtHosting::render(shapes, std::nullopt, 1), "shapes@1x"));
    EXPECT_TRUE(matchesReference(QtHosting::render(shapes, std::nullopt, 2), "shapes@2x"));

    View controls = VStack({Button("Open Settings", [] {}).keyboardShortcut(KeyboardShortcut::defaultAction()).controlSize(ControlSize::large),
                            Button("Cancel", [] {}), Button("Plain", [] {}).buttonStyle(ButtonStyle::plain),
                            HStack({ProgressView().controlSize(ControlSize::small), ProgressView(0.4).frame(80, std::nullopt)})})
                        .padding(8)
                        .background(Color::hex(0xECECEC));
    // The controls carry text and native styling, so up to 2% of pixels may differ instead of the
    // default 1%.
    EXPECT_TRUE(matchesReference(QtHosting::render(controls, std::nullopt, 2), "controls@2x", 0.02));
}

TEST_F(QtPaintingTest, TheGuideLooksAsDrawnBefore) {
    auto overlay = std::make_shared<corvale::test::SampleOverlay>();
    // Presented, so the reference includes the tint and the status panel.
    overlay->isPresented = true;
    // Fixed at 900 by 800 and scale 1 so the size equals guide@1x's.
    QImage image = QtHosting::render(corvale::test::SampleGuide{overlay, corvale::test::samplePicture()}, CGSize{900, 800}, 1);
    // A whole window: what the eye checks is kept next to the build.
    image.save(QString::fromStdString(std::string(CORVALE_BUILD_DIR) + "/ui-guide-sample.png"));
    EXPECT_TRUE(matchesReference(image, "guide@1x", 0.02));
}

}  // namespace
