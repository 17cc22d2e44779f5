/*
 * Turns notification requests into desktop notifications and hands them to the current platform
 * integration's notification backend. Authorisation requests go to the same backend, and both
 * kinds of work run on the centre's serial queue. Each call reads the backend on the caller's
 * thread, then does the backend work and calls the completion on the queue.
 */
#include "System/Services/UNUserNotificationCenter.h"

#include "System/AppKit/ApplicationName.h"
#include "System/AppKit/PlatformIntegration.h"
#include "System/Foundation/Bundle.h"
#include "System/Graphics/ImageFormat.h"
#include "System/Services/UNError.h"

namespace sys {

// A function-local static, built once on first use; the constructor is private, so callers reach
// the centre through here.
UNUserNotificationCenter& UNUserNotificationCenter::current() {
    static UNUserNotificationCenter center;
    return center;
}

UNUserNotificationCenter::UNUserNotificationCenter() : queue_("UNUserNotificationCenter") {}

void UNUserNotificationCenter::requestAuthorization(std::uint64_t, AuthorizationCompletion completion) {
    // The backend of the integration current now, even when the answer comes later.
    auto backend = PlatformIntegration::current()->notifications();
    queue_.async([backend, completion = std::move(completion)] {
        const auto answer = backend->requestAuthorization();
        if (completion) completion(answer.granted, answer.error);
    });
}

void UNUserNotificationCenter::add(const std::shared_ptr<const UNNotificationRequest>& request,
                                   AddCompletion completion) {
    auto backend = PlatformIntegration::current()->notifications();
    // A null request still answers asynchronously, on the queue, with notificationsNotAllowed.
    // With no completion, nothing is queued.
    if (!request) {
        if (completion)
            queue_.async([completion = std::move(completion)] {
                completion(makeError(makeUNError(UNErrorCode::notificationsNotAllowed, "No notification request.")));
            });
        return;
    }
    DesktopNotification notification;
    const auto& content = request->content();
    notification.applicationName = applicationName();
    notification.title = content.title;
    notification.subtitle = content.subtitle;
    notification.body = content.body;
    notification.playsSound = content.sound != nullptr;
    notification.desktopEntry = Bundle::main().bundleIdentifier();
    // Only the first attachment whose type maps back to an image format is passed on; null
    // attachments are skipped and the rest are ignored.
    for (const auto& attachment : content.attachments)
        if (attachment && imageFormatForTypeIdentifier(attachment->type())) {
            notification.imagePath = attachment->cachedURL().path();
            break;
        }
    queue_.async([backend, notification = std::move(notification), completion = std::move(completion)] {
        ErrorPtr error;
        // A backend that refuses the post gives notificationsNotAllowed; otherwise the completion
        // gets a null error.
        if (!backend->post(notification))
            error = makeError(makeUNError(UNErrorCode::notificationsNotAllowed,
                                          "Notifications are not allowed for this application."));
        if (completion) completion(error);
    });
}

}  // namespace sys
