/*
 * Checks the display list a ViewGraph emits for a view: the order of its drawing items, the layer,
 * clip and transform groups that open and close in pairs, and the resolved colours, fonts and
 * control sizes. draw() lays a view out at 300 by 200 in a chosen colour scheme. kinds() reduces
 * the list to short names, and first() fetches the first item of a given type.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "System/AppKit/NSColor.h"
#include "System/Foundation/UserDefaults.h"
#include "tests/System/UI/UITestSupport.h"
#include "tests/support/TempHome.h"

namespace {

using namespace sys;
using corvale::test::text;

// The kinds of item a display list holds, in order, as short names.
std::vector<std::string> kinds(const DisplayList& list) {
    // std::visit turns each item into one name; text and symbol items also carry their string, so
    // the order of individual runs can be checked. The final else names every remaining
    // alternative /transform.
    std::vector<std::string> names;
    for (const auto& item : list.items) {
        names.push_back(std::visit(
            [](const auto& i) -> std::string {
                using T = std::decay_t<decltype(i)>;
                if constexpr (std::is_same_v<T, display::FillShape>) return "fill";
                else if constexpr (std::is_same_v<T, display::StrokeShape>) return "stroke";
                else if constexpr (std::is_same_v<T, display::Text>) return "text " + i.text;
                else if constexpr (std::is_same_v<T, display::Image>) return "image";
                else if constexpr (std::is_same_v<T, display::Spinner>) return "spinner";
                else if constexpr (std::is_same_v<T, display::ProgressBar>) return "bar";
                else if constexpr (std::is_same_v<T, display::BeginLayer>) return "layer";
                else if constexpr (std::is_same_v<T, display::EndLayer>) return "/layer";
                else if constexpr (std::is_same_v<T, display::BeginClip>) return "clip";
                else if constexpr (std::is_same_v<T, display::EndClip>) return "/clip";
                else if constexpr (std::is_same_v<T, display::BeginTransform>) return "transform";
                else if constexpr (std::is_same_v<T, display::FillGradient>) return "gradient";
                else if constexpr (std::is_same_v<T, display::Symbol>) return "symbol " + i.name;
                else return "/transform";
            },
            item));
    }
    return names;
}

// The scheme is set through the environment before layout, so colours resolve for it.
DisplayList draw(View view, ColorScheme scheme = ColorScheme::light) {
    ViewGraph graph(std::move(view), corvale::test::roundMeasurer());
    EnvironmentValues environment;
    environment.colorScheme = scheme;
    graph.setEnvironment(environment);
    graph.layout({300, 200});
    return graph.displayList();
}

template <class T>
const T& first(const DisplayList& list) {
    for (const auto& item : list.items) {
        if (auto* found = std::get_if<T>(&item)) return *found;
    }
    // When no item of type T exists, the test is failed and a default-constructed static is
    // returned, so callers can still read its fields.
    static T none{};
    ADD_FAILURE() << "no such item";
    return none;
}

using DisplayListTest = corvale::test::TempHome;

TEST_F(DisplayListTest, ThePanelOfTheOverlayDrawsInOrderWithBalancedGroups) {
    // The heads-up panel's shape: padding, background, clip, outline, shadow, offset.
    auto panel = text("Working").padding(6).background(Color::black()).clipShape(RoundedRectangle(12, RoundedCornerStyle::continuous))
                     .overlay(RoundedRectangle(12, RoundedCornerStyle::continuous).stroke(Color::white().opacity(0.1), 1))
                     .shadow(Color::gray().opacity(0.2), 4, 0, 2)
                     .offset(0, 50);
    auto list = draw(panel);
    // The offset becomes the outermost transform and the shadow a layer. The clip encloses the
    // background fill and the text. The overlay's stroke comes after the clip closes, so it is not
    // clipped.
    EXPECT_EQ(kinds(list), (std::vector<std::string>{"transform", "layer", "clip", "fill", "text Working", "/clip", "stroke",
                                                      "/layer", "/transform"}));
    const auto& layer = first<display::BeginLayer>(list);
    ASSERT_TRUE(layer.shadow);
    EXPECT_EQ(layer.shadow->radius, 4);
    // shadow(color, 4, 0, 2) gives radius 4 and y 2.
    EXPECT_EQ(layer.shadow->y, 2);
    EXPECT_NEAR(layer.shadow->color.alpha, 0.2, 1e-9);
    EXPECT_EQ(first<display::BeginClip>(list).shape.style, RoundedCornerStyle::continuous);
    EXPECT_EQ(first<display::StrokeShape>(list).style.lineWidth, 1);
}

TEST_F(DisplayListTest, ColoursResolveForTheColourScheme) {
    struct Case {
        const char* label;
        Color color;
        ColorScheme scheme;
        RGBA expected;
    };
    // Blue differs between the two schemes, and an opacity of 0.2 becomes the alpha. The NSColor
    // control background resolves differently per scheme. Primary in light is black at alpha 0.85.
    const Case cases[] = {
        {"blue in light", Color::blue(), ColorScheme::light, {0, 122 / 255.0, 1, 1}},
        {"blue in dark", Color::blue(), ColorScheme::dark, {10 / 255.0, 132 / 255.0, 1, 1}},
        {"gray at a fifth", Color::gray().opacity(0.2), ColorScheme::light, {142 / 255.0, 142 / 255.0, 147 / 255.0, 0.2}},
        {"control background in dark", Color(NSColor::controlBackgroundColor()), ColorScheme::dark, {30 / 255.0, 30 / 255.0, 30 / 255.0, 1}},
        {"control background in light", Color(NSColor::controlBackgroundColor()), ColorScheme::light, {1, 1, 1, 1}},
        {"label in light", Color::primary(), ColorScheme::light, {0, 0, 0, 0.85}},
    };
    for (const auto& c : cases) {
        // A bare Color draws as a single filled shape, and its colour is the one read.
        auto fill = first<display::FillShape>(draw(c.color, c.scheme)).color;
        EXPECT_NEAR(fill.red, c.expected.red, 1e-6) << c.label;
        EXPECT_NEAR(fill.green, c.expected.green, 1e-6) << c.label;
        EXPECT_NEAR(fill.blue, c.expected.blue, 1e-6) << c.label;
        EXPECT_NEAR(fill.alpha, c.expected.alpha, 1e-6) << c.label;
    }
}

TEST_F(DisplayListTest, TextTakesItsFontColourAndTheEnvironments) {
    auto list = draw(VStack({Text("title").font(Font::largeTitle()).bold(), Text("note").foregroundColor(Color::blue()),
                             Text("body")})
                         .font(Font::footnote())
                         .lineLimit(2));
    std::vector<display::Text> runs;
    for (const auto& item : list.items) {
        if (auto* t = std::get_if<display::Text>(&item)) runs.push_back(*t);
    }
    ASSERT_EQ(runs.size(), 3u);
    // largeTitle gives 26 points and bold sets the weight; the other two runs take the stack's
    // footnote font, 10 points.
    EXPECT_EQ(runs[0].font.size, 26);
    EXPECT_EQ(runs[0].font.weight, FontWeight::bold);
    EXPECT_EQ(runs[1].font.size, 10);
    EXPECT_NEAR(runs[1].color.blue, 1, 1e-9);
    // body has no colour of its own and gets the primary colour, alpha 0.85, as well as the
    // stack's line limit.
    EXPECT_NEAR(runs[2].color.alpha, 0.85, 1e-9);
    EXPECT_EQ(runs[2].lineLimit, 2);
}

TEST_F(DisplayListTest, ButtonsDrawTheDesktopsBezels) {
    auto list = draw(VStack({Button("Open", [] {}).keyboardShortcut(KeyboardShortcut::defaultAction()).controlSize(ControlSize::large),
                             Button("Check", [] {}).buttonStyle(ButtonStyle::plain), Button("Other", [] {}).disabled(true)}));
    // The default button gets a filled bezel and the plain one only its text. The disabled one is
    // wrapped in a layer around a filled and stroked bezel.
    EXPECT_EQ(kinds(list), (std::vector<std::string>{"fill", "text Open", "text Check", "layer", "fill", "stroke", "text Other",
                                                     "/layer"}));
    auto& bezel = first<display::FillShape>(list);
    EXPECT_EQ(bezel.rect.size.height, 28);  // large
    EXPECT_NEAR(bezel.color.blue, 1, 1e-9);  // the accent colour: the default button
    auto& label = first<display::Text>(list);
    // The default button's label is white on the accent-coloured bezel.
    EXPECT_EQ(label.color, (RGBA{1, 1, 1, 1}));
}

TEST_F(DisplayListTest, SpinnersAndSmallControlsAsked) {
    auto list = draw(HStack(VerticalAlignment::center, 4, {ProgressView().controlSize(ControlSize::small).colorInvert(), text("wait")}));
    // colorInvert wraps the spinner in an inverting layer, the small spinner is 16 wide, and a
    // spinner keeps the list animating.
    EXPECT_EQ(kinds(list), (std::vector<std::string>{"layer", "spinner", "/layer", "text wait"}));
    EXPECT_TRUE(first<display::BeginLayer>(list).invert);
    EXPECT_EQ(first<display::Spinner>(list).rect.size.width, 16);
    EXPECT_TRUE(list.animating);
    // tint sets the spinner's colour.
    auto tinted = draw(ProgressView().tint(Color::white()));
    EXPECT_EQ(first<display::Spinner>(tinted).color, (RGBA{1, 1, 1, 1}));
}

}  // namespace
