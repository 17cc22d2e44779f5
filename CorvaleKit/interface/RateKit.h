#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sys {
class NSWindow;
}

namespace corvale {

// The launch counts at which the rating prompt may show.
const std::vector<std::int64_t>& shortTermLaunchCounts();  // 7, 17, 27, 37, 77
const std::vector<std::int64_t>& longTermLaunchCounts();   // 10, 30, 50, 70, 0

// Asks an engaged user, at a few launch counts, to review the product in the app store, and
// opens the store's review page when the user agrees. Main thread only.
class RateKit {
public:
    RateKit() = delete;

    // Shows the prompt as a sheet on `window` and answers true when the launch counter
    // ("corvale_startup") stands at a count of the chosen list, the user has not agreed
    // before ("corvale_rated") and there is a window; otherwise shows nothing and answers
    // false. The first button records the agreement and opens the review page; "Later"
    // changes nothing, so the prompt comes back at the next listed count. `appTitle` is not
    // shown: the texts are the kit's.
    static bool askRateIfDeepUser(const std::shared_ptr<sys::NSWindow>& window, const std::string& appTitle,
                                  bool isLongTerm);
    // Opens the store's write-review page of the registered product; with no product
    // registered, says so in an alert instead.
    static void openReview();
};

}  // namespace corvale
