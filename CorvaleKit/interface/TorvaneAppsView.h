#pragma once

#include <functional>
#include <string>
#include <vector>

#include "CorvaleKit/foundation/MyAppsId.h"
#include "System/UI/AppStorage.h"
#include "System/UI/State.h"
#include "System/UI/View.h"

namespace corvale {

// Where the promotion panel stands, which decides what it shows.
enum class TorvaneAppsViewDisplayPlace {
    pref,              // embedded in a settings page: collapsed until the given day has passed
    singleWin,         // its own window
    tiny,              // a compact list: no header, no intro, no feature texts
    tinyWithFeatures,  // a compact list with the texts
};

// The panel promoting the maker's applications: a header with the title and the expand button
// or the maker's social link, an intro, and one card per product of `showApps` (icon, name,
// Download button, subtitle, screenshots, feature text), built from the product catalogue.
struct TorvaneAppsView {
    // `goodDate` ("yyyy-MM-dd") is read only at `pref`: the panel starts expanded once that day
    // has begun. Every other place starts expanded.
    TorvaneAppsView(std::vector<MyAppsId> showApps, const std::string& goodDate, TorvaneAppsViewDisplayPlace place,
                    std::function<void(MyAppsId)> clickCallback);

    // The products' screenshot names, from the catalogue.
    std::vector<std::string> lumenoImgs = MyAppsId(MyAppsId::lumeno).screenshots();
    std::vector<std::string> quilletImgs = MyAppsId(MyAppsId::quillet).screenshots();
    std::vector<std::string> pavistoImgs = MyAppsId(MyAppsId::pavisto).screenshots();
    std::vector<std::string> tessaryImgs = MyAppsId(MyAppsId::tessary).screenshots();
    std::vector<std::string> ondrellImgs = MyAppsId(MyAppsId::ondrell).screenshots();
    std::vector<std::string> marquinImgs = MyAppsId(MyAppsId::marquin).screenshots();
    std::vector<std::string> velloqImgs = MyAppsId(MyAppsId::velloq).screenshots();
    std::vector<std::string> nimbrelImgs = MyAppsId(MyAppsId::nimbrel).screenshots();

    sys::CGFloat appIconWidth = 64;
    sys::CGFloat appTitleSpacing = 10;
    sys::CGFloat appCardPadding = 10;
    sys::CGFloat appCardRadius = 10;
    sys::State<bool> isExpandDetails;
    // The kit's "color_scheme_light": the cards' backgrounds follow it at once.
    sys::AppStorage<bool> themeLight;
    std::vector<MyAppsId> showApps;
    TorvaneAppsViewDisplayPlace place;
    std::function<void(MyAppsId)> clickCallback;

    sys::View body() const;

    // The Download button of a card: the callback first, then the product's store page.
    void download(MyAppsId app) const;

private:
    const std::vector<std::string>& screenshotsOf(MyAppsId app) const;
    sys::View header() const;
    std::vector<sys::View> intro() const;
    sys::View card(MyAppsId app) const;
    sys::View cardChrome(const std::vector<sys::View>& content) const;
    sys::View nameRow(MyAppsId app) const;
    sys::View featureText(MyAppsId app) const;
};

// The panel in a vertical scroll view, for its window.
struct TorvaneAppsViewInWindow {
    TorvaneAppsView content;
    sys::View body() const;
};

// The product's name: padded by 4, in the title 2 font except in the compact list.
struct AppNameStyleModifier {
    TorvaneAppsViewDisplayPlace place;
    sys::View body(sys::View content) const;
};

// The subtitle: secondary colour; footnote and 4 lines in the compact list, body and 2 lines
// elsewhere.
struct AppSubtitleStyleModifier {
    TorvaneAppsViewDisplayPlace place;
    sys::View body(sys::View content) const;
};

// The panel's texts, looked up once per process.
struct TorvaneAppsTexts {
    static const std::string& maTextTorvaneApps();
    static const std::string& maTextLetMeSee();
    static const std::string& maTextConnectMeOnTwitter();
    static const std::string& maTextDearUsers();
    static const std::string& maTextMyPrinciple();
    static const std::string& maTextDownload();
};

}  // namespace corvale
