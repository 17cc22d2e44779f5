#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/Error.h"
#include "System/Services/UNNotificationRequest.h"

namespace sys {

// The platform's authorisation options (bit values as the platform's).
struct UNAuthorizationOptions {
    static constexpr std::uint64_t badge = 1 << 0;
    static constexpr std::uint64_t sound = 1 << 1;
    static constexpr std::uint64_t alert = 1 << 2;
};

// Posts the application's notifications to the desktop through the platform integration's
// notification backend. Every answer arrives on the centre's own serial queue, never on the
// caller's thread, and no call waits for the desktop.
class UNUserNotificationCenter {
public:
    static UNUserNotificationCenter& current();

    using AuthorizationCompletion = std::function<void(bool granted, ErrorPtr error)>;
    using AddCompletion = std::function<void(ErrorPtr error)>;

    // Asks whether notifications can be shown (the options do not change the answer here).
    void requestAuthorization(std::uint64_t options, AuthorizationCompletion completion);
    // Shows the request at once. The completion, when given, gets a null error once the
    // desktop took it, else an error in UNErrorDomain (notificationsNotAllowed).
    void add(const std::shared_ptr<const UNNotificationRequest>& request, AddCompletion completion = {});

private:
    UNUserNotificationCenter();
    DispatchQueue queue_;
};

}  // namespace sys
