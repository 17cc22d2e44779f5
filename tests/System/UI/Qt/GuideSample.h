/*
 * Builds a fixed-size view tree shaped like the activation guide, with a status panel layered over
 * it only while the shared SampleOverlay's isPresented is true. SampleGuide holds the overlay and
 * a picture. body() puts a header, a feature box from box(), a notice, numbered steps and a grey
 * block in a scroll view, then adds the tint and panel above it. samplePicture() loads the fixture
 * image once and returns that same pointer each time.
 */
#pragma once

// A tree of the size and shape of the activation guide (header, a boxed list, a notice,
// numbered steps with a default button and two pictures, a final step with a large picture),
// under a heads-up overlay: what the painting tests look at and the redraw benchmark times.

#include <memory>
#include <string>

#include "System/AppKit/NSImage.h"
#include "System/Combine/ObservableObject.h"
#include "System/Combine/Published.h"
#include "System/Foundation/URL.h"
#include "System/UI/Views.h"

namespace corvale::test {

// State the guide reads on each body evaluation; isPresented is a Published tied to this object,
// and the painting test sets it by assignment before rendering.
class SampleOverlay : public sys::ObservableObject {
public:
    sys::Published<bool> isPresented{this, false};
    std::string message = "Checking for updates";
};

struct SampleGuide {
    std::shared_ptr<SampleOverlay> overlay;
    std::shared_ptr<const sys::NSImage> picture;
    // Initialised from overlay, so overlay must stay declared above it: members start in
    // declaration order. Aggregate construction SampleGuide{overlay, picture} leaves this field to
    // its default initialiser.
    sys::ObservedObject<SampleOverlay> observed{overlay};

    // A leading column stretched to full width, padded by 12, on a light or dark fill; clip and
    // outline use the same radius-10 continuous rectangle, so the 1-point stroke follows the
    // clipped corners.
    sys::View box(std::vector<sys::View> lines) const {
        using namespace sys;
        return VStack(HorizontalAlignment::leading, 8, std::move(lines))
            .frame(FrameBounds().maxWidth(View::infinity).alignment(Alignment::topLeading()))
            .padding(12)
            .background(Color::pair({1, 1, 1, 1}, {0.12, 0.12, 0.12, 1}))
            .clipShape(RoundedRectangle(10, RoundedCornerStyle::continuous))
            .overlay(RoundedRectangle(10, RoundedCornerStyle::continuous).stroke(Color::pair({0, 0, 0, 0.1}, {1, 1, 1, 0.1}), 1));
    }

    sys::View body() const {
        using namespace sys;
        auto step = [](const std::string& text) { return Text(text).font(Font::system(18)); };
        // Keeps the picture's proportions inside the given width; the height is left open for the
        // aspect ratio to decide.
        auto image = [this](CGFloat width) { return Image(picture).resizable().aspectRatio(ContentMode::fit).frame(width, std::nullopt); };
        View header = HStack(VerticalAlignment::center, 10,
                             {RoundedRectangle(12, RoundedCornerStyle::continuous).fill(Color::blue()).frame(52, 52),
                              Text("Activate the quick action").font(Font::largeTitle()).bold(), Spacer(),
                              Button("Check for Updates…", [] {}).buttonStyle(ButtonStyle::plain)})
                          .padding(Edge::Set(Edge::top), 20);
        std::vector<View> features{Text("Features").font(Font::title3()).bold()};
        const char* lines[] = {"Select images in the file manager, then run the quick action",
                               "Super resolution and enhancement", "Animated GIF to animated WebP",
                               "Image data to the clipboard in one step", "Image as HTML and Base64 code"};
        // The bound 5 matches the five entries of lines, each numbered from 1, so i = 0 gives "1.
        // Select images…".
        for (int i = 0; i < 5; ++i) features.push_back(Text(std::to_string(i + 1) + ". " + lines[i]));
        View content = ScrollView(
            VStack(HorizontalAlignment::leading, 18,
                   {header, box(features), Text("The quick action has to be switched on once.").foregroundColor(Color::blue()),
                    step("1. Open the settings of the file manager's actions"),
                    HStack({Text(" 👉 "), Button("Open Settings", [] {}).keyboardShortcut(KeyboardShortcut::defaultAction()).controlSize(ControlSize::large)}),
                    Text(""), step("2. Tick the quick action"), HStack({image(300), image(300)}), Text(""),
                    step("3. Select images and run it"), Color::gray().opacity(0.3).frame(600, 422)})
                .padding(EdgeInsets{0, 20, 20, 20}));
        // Read once, so the panel offset, the disabling of the content and the choice of overlay
        // agree within one evaluation.
        bool presented = observed->isPresented.get();
        View panel = HStack(VerticalAlignment::center, 4, {ProgressView().controlSize(ControlSize::small).colorInvert(),
                                                           Text(observed->message).font(Font::footnote()).foregroundColor(Color::white())})
                         .padding(Edge::Set::vertical(), 6)
                         .padding(Edge::Set::horizontal(), 6)
                         .background(Color::black())
                         .clipShape(RoundedRectangle(12, RoundedCornerStyle::continuous))
                         .overlay(RoundedRectangle(12, RoundedCornerStyle::continuous).stroke(Color::white().opacity(0.1), 1))
                         .shadow(Color::gray().opacity(0.2), 4, 0, 2)
                         .offset(0, presented ? 50 : -100);
        // The content is disabled while presented, so it takes no input. Only then does the second
        // slot hold a faint tint and the panel, inset 32 on each side; otherwise it is an empty
        // View. The fixed 900 by 800 frame is the content size the hosting test expects, though
        // the window is shown at 800 by 800.
        return ZStack(Alignment::top(), {VStack({ZStack({}), content}).disabled(presented),
                                         presented ? Group({Color::gray().opacity(0.06), panel.padding(Edge::Set::horizontal(), 32)})
                                                   : View()})
            .frame(FrameBounds().minWidth(900).maxWidth(900).minHeight(800).maxHeight(800));
    }
};

inline std::shared_ptr<const sys::NSImage> samplePicture() {
    // A function-local static, initialised on the first call; later calls return whatever that
    // first load produced.
    static auto image = sys::NSImage::contentsOf(sys::URL::fileURLWithPath(std::string(CORVALE_FIXTURES_DIR) + "/Rivelle/one.png"));
    return image;
}

}  // namespace corvale::test
