#include "System/Services/UNNotificationSound.h"

namespace sys {

std::shared_ptr<const UNNotificationSound> UNNotificationSound::defaultSound() {
    // The freedesktop sound theme's name for it.
    static const auto sound = std::make_shared<const UNNotificationSound>("message-new-instant");
    return sound;
}

}  // namespace sys
