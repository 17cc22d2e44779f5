/*
 * Builds the promotion panel from the product catalogue: a header, intro rows and one card per
 * listed product, each shaped by the display place. body decides which parts show: the header only
 * at pref and singleWin, the intro and cards only once expanded, and the intro never at tiny. card
 * picks between two layouts by the product's card form and fills them from the screenshot lists
 * held as fields. Download buttons and screenshot taps leave the panel through the desktop's
 * workspace, opening store pages and image files.
 */
#include "CorvaleKit/interface/TorvaneAppsView.h"

#include "CorvaleKit/foundation/CorvaleApp.h"
#include "CorvaleKit/foundation/DateKit.h"
#include "CorvaleKit/foundation/KitDefaults.h"
#include "CorvaleKit/foundation/KitLocalizedString.h"
#include "CorvaleKit/foundation/StringExt.h"
#include "CorvaleKit/interface/ViewColor.h"
#include "CorvaleKit/platform/ColorExt.h"
#include "CorvaleKit/platform/ImageExt.h"
#include "System/AppKit/NSWorkspace.h"
#include "System/Foundation/Bundle.h"
#include "System/UI/Animation.h"
#include "System/UI/Button.h"
#include "System/UI/Color.h"
#include "System/UI/ScrollView.h"
#include "System/UI/Shape.h"
#include "System/UI/Stacks.h"
#include "System/UI/Text.h"

namespace corvale {

CORVALE_KIT_TEXT(TorvaneAppsTexts::, maTextTorvaneApps)
CORVALE_KIT_TEXT(TorvaneAppsTexts::, maTextLetMeSee)
CORVALE_KIT_TEXT(TorvaneAppsTexts::, maTextConnectMeOnTwitter)
CORVALE_KIT_TEXT(TorvaneAppsTexts::, maTextDearUsers)
CORVALE_KIT_TEXT(TorvaneAppsTexts::, maTextMyPrinciple)
CORVALE_KIT_TEXT(TorvaneAppsTexts::, maTextDownload)

namespace {

using Place = TorvaneAppsViewDisplayPlace;
using Texts = TorvaneAppsTexts;

// The maker on the social network the header links to.
constexpr const char* makerHandle = "@TorvaneApps";
// The header's social link opens this address through openAsURL when tapped.
constexpr const char* makerProfile = "https://twitter.com/TorvaneApps";

// Screenshot corner rounding, the height cap of the lone screenshot in the compact card form, and
// the gap between feature text lines.
constexpr sys::CGFloat screenshotCornerRadius = 8;
constexpr sys::CGFloat singleScreenshotMaxHeight = 300;
constexpr sys::CGFloat featureLineSpacing = 6;

// A text looked up as its key in the host's main strings table (shown as the key without an
// entry).
sys::Text interpolated(const std::string& formed) { return sys::Text(sys::LocalizedStringKey(formed)); }

// A text formed from a pattern with one string: the host's main strings table may translate
// the pattern ("🎠 %@"); without an entry it shows as formed.
sys::Text interpolated(const std::string& pattern, const std::string& value) {
    // The value fills the pattern's placeholder: with the title text, the pattern "🎠 %@" shows the
    // carousel emoji, a space, then the title.
    return sys::Text(sys::LocalizedStringKey(pattern, {value}));
}

// A screenshot of the kit bundle; a tap opens the file at full size with the desktop's viewer.
struct EnlargableWebpImage {
    std::string imgName;

    sys::View body() const {
        // The name is copied into a local so the tap handler captures its own string by value.
        auto name = imgName;
        return sys::View(ImageExt::moduelFileName(imgName, "webp").resizable())
            .aspectRatio(sys::ContentMode::fit)
            .clipShape(sys::RoundedRectangle(screenshotCornerRadius, sys::RoundedCornerStyle::continuous))
            .onTapGesture([name] {
                // A name with no webp file in the kit bundle opens nothing.
                if (auto url = kitBundle().urlForResource(name, "webp")) sys::NSWorkspace::shared().open(*url);
            });
    }
};

// The social link's look: padded by 4, orange under the pointer, else the kit's light grey
// pair; always its ideal size.
struct IconButton {
    sys::State<bool> isHover{false};

    sys::View body(sys::View content) const {
        // Hover changes set the state, which picks orange while the pointer is inside and the
        // light grey pair otherwise.
        auto hover = isHover;
        const sys::Color idle = viewColor(ColorExt::lightDark("#dddddd", "#cccccc"));
        return content.padding(4)
            .foregroundColor(isHover.get() ? sys::Color::orange() : idle)
            .fixedSize(true, true)
            .onHover([hover](bool inside) { hover.set(inside); });
    }
};

// The callback first, then the product's store page; a product without one opens nothing.
void downloadApp(const std::function<void(MyAppsId)>& callback, MyAppsId app) {
    // An empty callback is skipped; the store page opens either way when the product has one.
    if (callback) callback(app);
    if (auto url = CorvaleApp::getAppStoreURL(app)) sys::NSWorkspace::shared().open(*url);
}

}  // namespace

// Only pref reads goodDate; every other place starts expanded. themeLight is bound to the kit's
// defaults entry with its default value, key and suite, so the cards read the same stored setting
// the kit writes.
TorvaneAppsView::TorvaneAppsView(std::vector<MyAppsId> showApps, const std::string& goodDate, Place place,
                                 std::function<void(MyAppsId)> clickCallback)
    : isExpandDetails(place == Place::pref ? DateKit::isGoodDateAfter(goodDate) : true),
      themeLight(KitDefaults::color_scheme_light().defaultValue(), KitDefaults::color_scheme_light().name(),
                 &KitDefaults::color_scheme_light().suite()),
      showApps(std::move(showApps)),
      place(place),
      clickCallback(std::move(clickCallback)) {}

// Maps each product to its screenshot field; unset and any value outside the switch get the empty
// list, which is static so the returned reference stays valid after the call.
const std::vector<std::string>& TorvaneAppsView::screenshotsOf(MyAppsId app) const {
    static const std::vector<std::string> none;
    switch (app) {
    case MyAppsId::lumeno: return lumenoImgs;
    case MyAppsId::quillet: return quilletImgs;
    case MyAppsId::pavisto: return pavistoImgs;
    case MyAppsId::tessary: return tessaryImgs;
    case MyAppsId::ondrell: return ondrellImgs;
    case MyAppsId::marquin: return marquinImgs;
    case MyAppsId::velloq: return velloqImgs;
    case MyAppsId::nimbrel: return nimbrelImgs;
    case MyAppsId::unset: return none;
    }
    return none;
}

void TorvaneAppsView::download(MyAppsId app) const { downloadApp(clickCallback, app); }

sys::View TorvaneAppsView::header() const {
    // Collapsed, the row carries the expand button and a 35-point bottom gap; expanded, a spacer
    // pushes the social link to the trailing edge and the gap shrinks to 5.
    const bool expanded = isExpandDetails.get();
    std::vector<sys::View> row{interpolated("🎠 %@", Texts::maTextTorvaneApps())
                                   .font(sys::Font::system(16).bold())
                                   .accessibilityIdentifier("promoTitle")};
    if (!expanded) {
        auto expand = isExpandDetails;
        // The expansion runs inside an animation, and Return presses the button because it is the
        // default action.
        row.push_back(sys::Button(Texts::maTextLetMeSee(), [expand] { sys::withAnimation([&] { expand.set(true); }); })
                          .keyboardShortcut(sys::KeyboardShortcut::defaultAction())
                          .accessibilityIdentifier("promoExpand"));
    } else {
        row.push_back(sys::Spacer());
        row.push_back(sys::HStack(sys::VerticalAlignment::center, 2, {interpolated(makerHandle)})
                          .modifier(IconButton{})
                          .help(Texts::maTextConnectMeOnTwitter())
                          .onTapGesture([] { openAsURL(makerProfile); })
                          .accessibilityIdentifier("promoSocial"));
    }
    return sys::HStack(sys::VerticalAlignment::center, std::nullopt, std::move(row))
        .padding(sys::Edge::Set(sys::Edge::bottom), expanded ? 5 : 35);
}

std::vector<sys::View> TorvaneAppsView::intro() const {
    // Two rows of the panel's stack, in the body font, the secondary colour and wide lines.
    auto styled = [](sys::View text) {
        return text.font(sys::Font::body()).foregroundColor(sys::Color::secondary()).lineSpacing(10);
    };
    // The first row reads the greeting followed by a colon; the second, the principle text, is
    // indented 20 points before the shared styling applies.
    return {styled(interpolated("%@:", Texts::maTextDearUsers())).accessibilityIdentifier("promoIntro"),
            styled(sys::Text(Texts::maTextMyPrinciple()).padding(sys::Edge::Set(sys::Edge::leading), 20))};
}

sys::View TorvaneAppsView::cardChrome(const std::vector<sys::View>& content) const {
    // Cards darken their background lightly: black at 5% opacity when the light setting is on, 20%
    // otherwise.
    return sys::HStack(sys::VerticalAlignment::top, std::nullopt, content)
        .padding(appCardPadding)
        .background(sys::Color::black().opacity(themeLight.get() ? 0.05 : 0.2))
        .clipShape(sys::RoundedRectangle(appCardRadius, sys::RoundedCornerStyle::continuous));
}

sys::View TorvaneAppsView::nameRow(MyAppsId app) const {
    // The callback is copied into the button's closure, so the button does not depend on the view
    // value that built it. The identifier carries the raw id, e.g. download-3 for a product whose
    // raw value is 3.
    auto callback = clickCallback;
    return sys::HStack(sys::VerticalAlignment::center, std::nullopt,
                       {sys::View(sys::Text(sys::LocalizedStringKey(app.cardName()))).modifier(AppNameStyleModifier{place}),
                        sys::Spacer(),
                        sys::Button(Texts::maTextDownload(), [callback, app] { downloadApp(callback, app); })
                            .keyboardShortcut(sys::KeyboardShortcut::defaultAction())
                            .accessibilityIdentifier("download-" + std::to_string(app.rawValue()))});
}

sys::View TorvaneAppsView::featureText(MyAppsId app) const {
    return sys::Text(app.featuresText()).font(sys::Font::body()).lineSpacing(featureLineSpacing);
}

sys::View TorvaneAppsView::card(MyAppsId app) const {
    // The unset product yields an empty view, so it never gets a card.
    if (app == MyAppsId::unset) return sys::View();
    const std::string id = std::to_string(app.rawValue());
    sys::View subtitle = sys::View(sys::Text(app.subtitleText())).modifier(AppSubtitleStyleModifier{place});
    // Only the icon's width is fixed and its aspect ratio is kept; the lambda captures by
    // reference and is used only within this call.
    auto icon = [&](sys::CGFloat width) {
        return sys::View(ImageExt::moduelFileName(app.icon(), "png").resizable()).aspectRatio(sys::ContentMode::fit).frame(width, std::nullopt);
    };

    std::vector<sys::View> details{nameRow(app), subtitle};
    sys::View iconView;
    // The standard form shows the full-width icon, every screenshot in one row with no spacing,
    // and the features everywhere except tiny.
    if (app.cardForm() == MyAppsCardForm::standard) {
        iconView = icon(appIconWidth);
        std::vector<sys::View> shots;
        for (const auto& name : screenshotsOf(app)) shots.push_back(EnlargableWebpImage{name});
        details.push_back(sys::HStack(sys::VerticalAlignment::center, 0, std::move(shots)));
        if (place != Place::tiny) details.push_back(featureText(app));
    } else {
        // The other form shrinks the icon by 8 points, to 56 with the default width of 64, and
        // insets it slightly.
        iconView = icon(appIconWidth - 8).padding(sys::EdgeInsets{2, 2, 0, 4});
        // Features alone at tinyWithFeatures; at pref and singleWin the first screenshot, capped
        // at 300 high, sits beside the features 30 apart; at tiny the card keeps only name and
        // subtitle.
        if (place == Place::tinyWithFeatures) {
            details.push_back(featureText(app));
        } else if (place == Place::pref || place == Place::singleWin) {
            const auto& shots = screenshotsOf(app);
            sys::View first = shots.empty() ? sys::View()
                                            : sys::View(EnlargableWebpImage{shots.front()})
                                                  .frame(sys::FrameBounds().maxHeight(singleScreenshotMaxHeight));
            details.push_back(sys::HStack(sys::VerticalAlignment::center, 30, {first, featureText(app)}).padding());
        }
    }
    // The trailing spacer pushes the icon and details to the card's leading edge.
    return cardChrome({iconView, sys::VStack(sys::HorizontalAlignment::leading, appTitleSpacing, std::move(details)),
                       sys::Spacer()})
        .accessibilityIdentifier("card-" + id);
}

sys::View TorvaneAppsView::body() const {
    std::vector<sys::View> content;
    if (place == Place::pref || place == Place::singleWin) content.push_back(header());
    // Only pref can start collapsed, and there the header still shows with its expand button, so
    // the panel is never left empty.
    if (isExpandDetails.get()) {
        if (place != Place::tiny) {
            for (auto& row : intro()) content.push_back(std::move(row));
        }
        std::vector<sys::View> cards;
        // Each card takes its product's raw value as its identity.
        for (MyAppsId app : showApps) cards.push_back(card(app).id(sys::ViewID(app.rawValue())));
        content.push_back(sys::VStack(sys::HorizontalAlignment::center, 20, std::move(cards)));
    }
    return sys::VStack(sys::HorizontalAlignment::leading, 20, std::move(content)).padding();
}

sys::View TorvaneAppsViewInWindow::body() const {
    // Vertical scrolling lets a tall panel be reached inside the fixed-size window.
    return sys::ScrollView(sys::Axis::vertical, true, content);
}

sys::View AppNameStyleModifier::body(sys::View content) const {
    sys::View padded = content.padding(4);
    // Tiny keeps the inherited font; every other place uses title 2.
    return place == Place::tiny ? padded : padded.font(sys::Font::title2());
}

sys::View AppSubtitleStyleModifier::body(sys::View content) const {
    const bool tiny = place == Place::tiny;
    return content.font(tiny ? sys::Font::footnote() : sys::Font::body())
        .foregroundColor(sys::Color::secondary())
        .lineLimit(tiny ? 4 : 2);
}

}  // namespace corvale
