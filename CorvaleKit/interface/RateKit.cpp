/*
 * Decides from the stored launch counter and agreement flag whether to ask for a review, shows the
 * question as a sheet on the given window, and on agreement stores the flag and opens the store's
 * write-review page. askRateIfDeepUser returns as soon as the sheet is begun; the answer comes
 * later in the sheet's handler, which is what calls openReview. openReview checks the release
 * channel first, then the registered product, then builds the review link from the product's store
 * page.
 */
#include "CorvaleKit/interface/RateKit.h"

#include <algorithm>
#include <iostream>

#include "CorvaleKit/foundation/CorvaleApp.h"
#include "CorvaleKit/foundation/KitAlertTexts.h"
#include "CorvaleKit/foundation/KitDefaults.h"
#include "CorvaleKit/foundation/KitServices.h"
#include "System/AppKit/NSAlert.h"
#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSWindow.h"
#include "System/AppKit/NSWorkspace.h"

namespace corvale {

const std::vector<std::int64_t>& shortTermLaunchCounts() {
    static const std::vector<std::int64_t> counts{7, 17, 27, 37, 77};
    return counts;
}

const std::vector<std::int64_t>& longTermLaunchCounts() {
    static const std::vector<std::int64_t> counts{10, 30, 50, 70, 0};
    return counts;
}

bool RateKit::askRateIfDeepUser(const std::shared_ptr<sys::NSWindow>& window, const std::string&, bool isLongTerm) {
    if (KitDefaults::corvale_rated().value()) return false;
    const std::int64_t launches = KitDefaults::corvale_startup().value();
    const auto& counts = isLongTerm ? longTermLaunchCounts() : shortTermLaunchCounts();
    // The counter must equal a listed entry exactly: with the short-term list, 17 prompts and 18
    // does not; with the long-term list a counter of 0 also matches. With no window the call stops
    // here, before any alert is built.
    if (std::find(counts.begin(), counts.end(), launches) == counts.end() || !window) return false;

    // The prompt keeps the system's look: it is the product's question, not a kit dialog.
    sys::NSAlert alert;
    alert.addButton(corvaleTextOK());
    alert.addButton(corvaleTextLater());
    alert.messageText = corvaleTextDearUser();
    alert.informativeText = corvaleTextCanYouGiveMeReview();
    alert.alertStyle = sys::NSAlert::Style::informational;
    // The handler runs after the user answers, once this method has already returned true; only
    // the first button stores the flag, so any other answer leaves the prompt due at the next
    // listed count.
    alert.beginSheetModal(*window, [](long response) {
        if (response == sys::NSApplication::ModalResponse::alertFirstButtonReturn) {
            KitDefaults::corvale_rated().set(true);
            openReview();
        } else if (response == sys::NSApplication::ModalResponse::alertSecondButtonReturn) {
            std::cout << "cancel" << std::endl;
        } else {
            std::cout << "Other situation——default" << std::endl;
        }
    });
    return true;
}

void RateKit::openReview() {
    if (CorvaleApp::releaseChannel() != ReleaseChannel::appstore) {
        // Sold directly, the product has no store page to review on.
        std::cout << "No store review page for a product sold directly" << std::endl;
        return;
    }
    const auto product = MyAppsId::fromRawValue(CorvaleApp::getAppstoreAppId());
    // Both a raw id that maps to no product and the unset product mean no product was registered.
    if (!product || *product == MyAppsId::unset) {
        corvaleAlert(corvaleTextPleaseInitAppId());
        return;
    }
    auto page = CorvaleApp::getAppStoreURL(*product);
    if (!page) return;  // "Invalid URL" is printed already
    // The review link is the store page's text with the query appended, so a page address becomes
    // the same address followed by ?action=write-review.
    auto review = sys::URL::string(page->absoluteString() + "?action=write-review");
    if (!review) {
        std::cout << "Invalid URL" << std::endl;
        return;
    }
    sys::NSWorkspace::shared().open(*review);
}

}  // namespace corvale
