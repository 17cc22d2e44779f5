/*
 * Checks the process-wide font manager with a fixture font and with inputs that hold no font.
 * Reading faces from a file does not register its family. Registering the file makes the family
 * visible. A second registration fails with an already-registered error, and the family stays
 * available. Each refused input gives an empty face list and a coded error in the font manager's
 * error domain.
 */
#include "System/Services/FontManager.h"

#include <gtest/gtest.h>

#include "tests/support/TempHome.h"

namespace {

using sys::FontManager;
using sys::URL;

class FontManagerTest : public corvale::test::TempHome {};

TEST_F(FontManagerTest, ARegisteredFontIsOfferedToTheProcessOnce) {
    const auto boxes = URL::fileURLWithPath(corvale::test::fixture("Services/boxes.ttf").string());
    auto& fonts = FontManager::shared();
    const auto faces = fonts.faces(boxes);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces.front().family, "Corvale Test Boxes");
    EXPECT_EQ(faces.front().style, "Regular");
    // The manager is shared across the process, so this expects nothing earlier in the run to have
    // registered the fixture; faces() alone must not add the family.
    EXPECT_FALSE(fonts.hasFamily("Corvale Test Boxes"));

    sys::ErrorPtr error;
    EXPECT_TRUE(fonts.registerFontFile(boxes, &error));
    EXPECT_FALSE(error);
    EXPECT_TRUE(fonts.hasFamily("Corvale Test Boxes"));
    // The same error pointer is reused; it was left empty by the successful call, so the check
    // below sees only what this failed call set.
    EXPECT_FALSE(fonts.registerFontFile(boxes, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), sys::kCTFontManagerErrorAlreadyRegistered);
    EXPECT_TRUE(fonts.hasFamily("Corvale Test Boxes"));
}

TEST_F(FontManagerTest, WhatHoldsNoFontIsRefusedWithItsReason) {
    // A folder and a web address are reported as file-not-found, the same as a missing file. Files
    // that exist but are not fonts, including an empty one, are invalid font data.
    const struct {
        const char* label;
        URL url;
        long code;
    } cases[] = {
        {"a missing file", URL::fileURLWithPath((home() / "none.ttf").string()), sys::kCTFontManagerErrorFileNotFound},
        {"a folder", URL::fileURLWithPath(home().string(), true), sys::kCTFontManagerErrorFileNotFound},
        {"a web address", *URL::string("https://example.org/font.ttf"), sys::kCTFontManagerErrorFileNotFound},
        {"a text file", URL::fileURLWithPath(writeFile("fake.ttf", "not a font").string()),
         sys::kCTFontManagerErrorInvalidFontData},
        {"an empty file", URL::fileURLWithPath(writeFile("empty.ttf", "").string()),
         sys::kCTFontManagerErrorInvalidFontData},
    };
    for (const auto& c : cases) {
        sys::ErrorPtr error;
        EXPECT_TRUE(FontManager::shared().faces(c.url).empty()) << c.label;
        EXPECT_FALSE(FontManager::shared().registerFontFile(c.url, &error)) << c.label;
        ASSERT_TRUE(error) << c.label;
        EXPECT_EQ(error->code(), c.code) << c.label;
        EXPECT_EQ(error->domain(), sys::kCTFontManagerErrorDomain) << c.label;
    }
    // The error out-parameter can be omitted; the call still returns false for a missing file.
    EXPECT_FALSE(FontManager::shared().registerFontFile(URL::fileURLWithPath((home() / "none.ttf").string())));
}

}  // namespace
