#pragma once

#include <memory>
#include <string>
#include <vector>

#include "System/Foundation/PropertyList.h"
#include "System/Services/UNNotificationAttachment.h"
#include "System/Services/UNNotificationSound.h"

namespace sys {

// What a notification says. Empty texts are not shown.
struct UNMutableNotificationContent {
    std::string title;
    std::string subtitle;
    std::string body;
    // The application's own data, kept with the request (the desktop never sees it).
    PlistDictionary userInfo;
    // Null: silent.
    std::shared_ptr<const UNNotificationSound> sound;
    // The first image among them is shown.
    std::vector<std::shared_ptr<const UNNotificationAttachment>> attachments;
};

using UNNotificationContent = UNMutableNotificationContent;

}  // namespace sys
