// The guide's pictures as the bundle hands them out: drawn per language, and the animation
// ends on what the quick action really leaves (the last picture pasted, no message).
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <filesystem>

#include "System/Foundation/Bundle.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;

using GuidePicturesTest = corvale::test::TempHome;

std::vector<QImage> frames(const fs::path& gif) {
    QImageReader reader(QString::fromStdString(gif.string()));
    std::vector<QImage> list;
    for (QImage frame; reader.read(&frame);) list.push_back(frame.convertToFormat(QImage::Format_RGB32));
    return list;
}

// The share of `area`'s pixels within a small distance of `colour`.
double shareOf(const QImage& image, QRect area, QColor colour) {
    long near = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor seen = image.pixelColor(x, y);
            if (std::abs(seen.red() - colour.red()) + std::abs(seen.green() - colour.green()) +
                    std::abs(seen.blue() - colour.blue()) < 40)
                ++near;
        }
    return double(near) / (area.width() * area.height());
}

TEST_F(GuidePicturesTest, EachLanguageHasItsOwnPicturesAndTheAnimationEndsOnThePastedPicture) {
    const auto bundle = sys::Bundle::at(sys::URL::fileURLWithPath(std::string(CORVALE_BUILD_DIR) + "/Lumeno.app", true));
    ASSERT_TRUE(bundle);
    std::map<std::string, QImage> stepOne;
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        corvale::test::ScopedEnvironment environment;
        environment.set("LANGUAGE", language);
        for (const auto& [name, type] : {std::pair{"macos-active-step1", "png"}, {"macos-active-step2", "png"}, {"macos-use", "gif"}}) {
            auto url = bundle->urlForResource(name, type);
            ASSERT_TRUE(url) << name;
            EXPECT_EQ(fs::path(url->path()).parent_path().filename(), std::string(language) + ".lproj") << name;
        }
        stepOne[language] = QImage(QString::fromStdString(bundle->urlForResource("macos-active-step1", "png")->path()));

        const auto animation = frames(bundle->urlForResource("macos-use", "gif")->path());
        ASSERT_GE(animation.size(), 2u);
        // The pasted picture (the third selected, its sky #A1C4FD) fills the editor at the
        // lower right in the end, and in no frame before it.
        const QRect editor(300, 200, 250, 160);
        const QColor sky(0xB4, 0xCF, 0xFD);
        EXPECT_GT(shareOf(animation.back(), editor, sky), 0.25);
        for (std::size_t i = 0; i + 1 < animation.size(); ++i) EXPECT_LT(shareOf(animation[i], editor, sky), 0.1) << i;
        // Nothing is drawn over the top right, where a desktop shows messages.
        for (std::size_t i = 0; i < animation.size(); ++i)
            EXPECT_EQ(animation[i].pixelColor(590, 20), animation[0].pixelColor(590, 20)) << i;
    }
    EXPECT_NE(stepOne["en"], stepOne["de"]) << "the pictures show the page in its language";
}

}  // namespace
