/*
 * Builds the activation guide's view tree. body puts an empty layer that carries the alert above a
 * scrolling column of header, notice, steps and final step, and wraps both in the heads-up overlay
 * with the options from hudOptions. Each section is built from localized strings and bundled
 * images, and featuresView is reached only through noticeView. The two static actions open the
 * system's extension settings, chosen by the system version, and start an update check.
 */
#include "Lumeno/ContentView.h"

#include "CorvaleKit/foundation/KText.h"
#include "CorvaleKit/interface/GifImage.h"
#include "CorvaleKit/interface/HUD.h"
#include "CorvaleKit/platform/ColorExt.h"
#include "CorvaleKit/platform/ImageExt.h"
#include "CorvaleKit/platform/MacOSKit.h"
#include "Lumeno/KSparkleViewModel.h"
#include "Lumeno/LumenoText.h"
#include "System/Foundation/ProcessInfo.h"
#include "System/UI/Views.h"

namespace lumeno {

using corvale::KText;

namespace {

// Goes from the kit's color to a view color through its NSColor.
sys::Color viewColor(const corvale::Color& color) { return sys::Color(color.nsColor()); }

// Every step heading uses the same 18-point regular system font.
sys::Text stepText(const std::string& text) { return sys::Text(text).font(sys::Font::system(18, sys::FontWeight::regular, sys::FontDesign::standard)); }

}  // namespace

// White text with a spinner on black; it neither animates nor hides on tap, and it disables the
// content beneath under a faint gray cover.
corvale::HUDOptions ContentView::hudOptions() {
    using sys::Color;
    return corvale::HUDOptions{
        .showsProgressView = true,
        .progressViewForegroundColor = Color::white(),
        .font = sys::Font::footnote(),
        .foregroundColor = Color::white(),
        .backgroundColor = Color::black(),
        .verticalPadding = 6,
        .horizontalPadding = 6,
        .hudHorizontalPadding = 32,
        .cornerRadius = 12,
        .shadowColor = Color::gray().opacity(0.2),
        .shadowRadius = 4,
        .shadowOffset = {0, 2},
        .slideDownOffset = 50,
        .hidesOnTap = false,
        .animated = false,
        .isVertical = false,
        .disablesContent = true,
        .contentCoverColor = Color::gray().opacity(0.06),
        .blurRadius = 1,
    };
}

sys::View ContentView::body() const {
    using namespace sys;
    // The alert hangs on an empty ZStack, so it adds nothing to the layout; its OK button runs
    // nothing, and isAlertShow's binding controls whether it shows.
    View alertLayer = ZStack({}).alert(Text(alertMsg.get()), isAlertShow.binding(), {Button(KText::sysOK(), [] {})});
    // Vertical scrolling with indicators shown; the top padding is zero because the header adds
    // its own 20 points.
    View guide = ScrollView(Axis::vertical, true,
                            VStack(HorizontalAlignment::leading, 18, {headerView(), noticeView(), stepsView(), finalStepView()})
                                .padding(EdgeInsets{0, 20, 20, 20}));
    // The heads-up state comes from the state object's manager, and hudOptions decides how the
    // overlay looks over the whole stack.
    return corvale::uses(VStack({alertLayer, guide}), hudManager.get(), hudOptions());
}

sys::View ContentView::headerView() const {
    using namespace sys;
    // A 52-point icon, then the title; the Spacer pushes the update button to the trailing edge.
    return HStack(VerticalAlignment::center, 10,
                  {corvale::ImageExt::path("AppIcon").resizable().aspectRatio(ContentMode::fit).frame(52, 52),
                   // At its own width, so a long title (German) stays on one line.
                   Text(LumenoText::textActiveGuide()).font(Font::largeTitle()).bold().fixedSize(true, false), Spacer(),
                   Button(KText::sysCheckForUpdates(), &ContentView::checkForUpdates).buttonStyle(ButtonStyle::plain)})
        .padding(Edge::Set(Edge::top), 20);
}

sys::View ContentView::featuresView() const {
    using namespace sys;
    return VStack(HorizontalAlignment::leading, 8,
                  {Text(KText::sysFeatures()).font(Font::title3()).fontWeight(FontWeight::bold),
                   Text("1. " + LumenoText::textInsideFinderSelectFilesThen()),
                   Text("2. " + LumenoText::textSupportSuperResolutionAiEnh()),
                   Text("3. " + LumenoText::textSupportAnimateGifToAnimateW()),
                   Text("4. " + LumenoText::textQuickRivelleDataToClipboa()),
                   Text("5. " + LumenoText::textQuickGetImageHtmlBase64Code())});
}

sys::View ContentView::noticeView() const {
    using namespace sys;
    // The same continuous 10-point corner both clips the box and draws its 1-point outline, so the
    // two edges match.
    auto corner = RoundedRectangle(10, RoundedCornerStyle::continuous);
    // Made once and reused by later bodies; the two sRGB colors are black and white, each at 10%
    // opacity.
    static const auto outline = corvale::ColorExt::lightSC(corvale::Color::sRGB(0, 0, 0, 0.1), corvale::Color::sRGB(1, 1, 1, 0.1));
    // With an infinite maximum width and top-leading alignment, the box fills the row and its text
    // starts at the top left.
    View box = featuresView()
                   .frame(FrameBounds().maxWidth(View::infinity).alignment(Alignment::topLeading()))
                   .padding(12)
                   .background(viewColor(corvale::ColorExt::controlBackgroundColor()))
                   .clipShape(corner)
                   .overlay(corner.stroke(viewColor(outline), 1));
    return Group({box, Text(LumenoText::textLumenoFinderNeedActive()).foregroundColor(Color::blue())});
}

sys::View ContentView::stepsView() const {
    using namespace sys;
    // Each picture is 300 points wide, and its height follows from its aspect ratio.
    auto picture = [](const char* name) {
        return corvale::ImageExt::path(name).resizable().aspectRatio(ContentMode::fit).frame(300, std::nullopt);
    };
    // The empty Text between the steps serves as a blank line.
    return Group({stepText(LumenoText::textStep1ClickButton()),
                  HStack({Text(LocalizedStringKey(" 👉 ")),
                          Button(LumenoText::textFinderPrefPane(), &ContentView::openFinderExtensionSettings)
                              .keyboardShortcut(KeyboardShortcut::defaultAction())
                              .controlSize(ControlSize::large)}),
                  Text(""), stepText(LumenoText::textStep2SelectQuickAction()),
                  HStack({picture("macos-active-step1"), picture("macos-active-step2")})});
}

sys::View ContentView::finalStepView() const {
    using namespace sys;
    // The demonstration GIF is given a fixed 600 by 422 frame.
    return Group({Text(""), stepText(LumenoText::textStepFinal()), View(corvale::GifImage("macos-use")).frame(600, 422)});
}

void ContentView::openFinderExtensionSettings() {
    const auto& process = sys::ProcessInfo::processInfo();
    // Newest system first: 15 and later open the extension items, 14 opens the Finder extension
    // pane, anything older opens the Extensions pane; 14.5, for example, fails the first test and
    // passes the second.
    if (process.isOperatingSystemAtLeast({15, 0, 0})) {
        corvale::MacOSKit::openExtensionItems();
    } else if (process.isOperatingSystemAtLeast({14, 0, 0})) {
        corvale::MacOSKit::openSysPrefFinderExtension();
    } else {
        corvale::MacOSKit::openSystemPrefPane("Extensions");
    }
}

// Passes nullptr as the sender, since the call does not come from a control.
void ContentView::checkForUpdates() { KSparkleViewModel::shared().updaterController->checkForUpdates(nullptr); }

}  // namespace lumeno
