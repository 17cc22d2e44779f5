#include "CorvaleKit/interface/HUD.h"

#include "CorvaleKit/platform/ColorExt.h"
#include "System/UI/Views.h"

namespace corvale {

namespace {

// The outline of the panel: black or white at 10 %, by the kit's own light/dark setting.
sys::Color outlineColor() {
    static const auto pair = ColorExt::lightSC(Color::sRGB(0, 0, 0, 0.1), Color::sRGB(1, 1, 1, 0.1));
    return sys::Color(pair.nsColor());
}

}  // namespace

sys::View HUD::body() const {
    using namespace sys;
    const bool spinner = hudManager->showsProgress && options.showsProgressView;
    Text text = Text(hudManager->message).font(options.font).foregroundColor(options.foregroundColor);
    View content;
    if (options.isVertical) {
        std::vector<View> items;
        if (spinner) items.push_back(ProgressView().progressViewStyle(ProgressViewStyle::circular).tint(sys::Color::white()));
        items.push_back(text);
        content = VStack(HorizontalAlignment::center, 8, std::move(items));
    } else {
        std::vector<View> items;
        if (spinner) {
            View small = ProgressView().controlSize(ControlSize::small);
            // The small spinner is drawn for a dark background; on light it is turned over.
            items.push_back(colorScheme.get() == ColorScheme::light ? small.colorInvert() : small);
        }
        items.push_back(text);
        content = HStack(VerticalAlignment::center, 4, std::move(items));
    }
    auto shape = RoundedRectangle(options.cornerRadius, RoundedCornerStyle::continuous);
    auto manager = hudManager.get();
    return VStack(HorizontalAlignment::center, 0, {content})
        .padding(Edge::Set::vertical(), options.verticalPadding)
        .padding(Edge::Set::horizontal(), options.horizontalPadding)
        .background(options.backgroundColor)
        .clipShape(shape)
        .overlay(shape.stroke(outlineColor(), 1))
        .shadow(options.shadowColor, options.shadowRadius, options.shadowOffset.width, options.shadowOffset.height)
        .offset(0, hudManager->isPresented.get() ? options.slideDownOffset : -100)
        .animation(options.animated ? std::optional<Animation>(Animation::easeInOut()) : std::nullopt)
        .onTapGesture([manager, hides = options.hidesOnTap] {
            if (!hides) return;
            withAnimation(Animation::defaultAnimation(), [&] { manager->isPresented.set(false); });
        });
}

sys::View HUDViewModifier::body(const sys::View& content) const {
    using namespace sys;
    const bool presented = hudManager->isPresented.get();
    // Always the same modifier, so the covered view keeps its place (and its state) as the
    // panel comes and goes; disabled(false) leaves the environment's enablement alone.
    std::vector<View> layers{content.disabled(options.disablesContent && presented)};
    if (presented) {
        layers.push_back(Group({options.contentCoverColor.opacity(presented ? 1 : 0).ignoresSafeArea(),
                                View(HUD(hudManager.get(), options)).padding(Edge::Set::horizontal(), options.hudHorizontalPadding)}));
    }
    return ZStack(Alignment::top(), std::move(layers));
}

sys::View uses(const sys::View& view, std::shared_ptr<HUDManager> hudManager, HUDOptions options) {
    return view.modifier(HUDViewModifier(std::move(hudManager), std::move(options)));
}

}  // namespace corvale
