#pragma once

#include <string>

// The alert texts of the kit's own prompts (the rating prompt, the store version check), in
// declaration order. Each key names its constant.
#define CORVALE_KIT_ALERT_TEXT_KEYS(X) \
    X(corvaleTextPleaseInitAppId)      \
    X(corvaleTextOK)                   \
    X(corvaleTextLater)                \
    X(corvaleTextDearUser)             \
    X(corvaleTextCanYouGiveMeReview)   \
    X(corvaleTextUpgrade)              \
    X(corvaleTextNewVersionAvaliable)

namespace corvale {

// Each is the kit text of its own key, looked up on its first read and kept.
#define CORVALE_KIT_ALERT_TEXT_DECLARE(key) const std::string& key();
CORVALE_KIT_ALERT_TEXT_KEYS(CORVALE_KIT_ALERT_TEXT_DECLARE)
#undef CORVALE_KIT_ALERT_TEXT_DECLARE

}  // namespace corvale
