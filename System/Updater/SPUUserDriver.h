#pragma once

#include <cstdint>
#include <functional>

#include "System/Foundation/Error.h"
#include "System/Updater/SUAppcastItem.h"

namespace sys {

// What the person chose for an update that was found.
enum class SPUUserUpdateChoice { skip, install, dismiss };

// How an update came to be shown.
struct SPUUserUpdateState {
    bool userInitiated = false;
    bool critical = false;
    // Only to be read about: the first choice opens its page, nothing is installed.
    bool informational = false;
};

// Everything the updater shows a person, and the answers it waits for. The updater calls it
// on the main thread and goes on when a reply comes (at once or later, once, on the main
// thread). A check that no one started shows nothing but an update it found.
class SPUUserDriver {
public:
    virtual ~SPUUserDriver() = default;

    // A check the person started is under way (`cancellation` ends it); what it finds, or
    // its end, dismisses it.
    virtual void showUserInitiatedUpdateCheck(std::function<void()> cancellation) = 0;
    virtual void dismissUserInitiatedUpdateCheck() = 0;

    virtual void showUpdateFound(const SUAppcastItem& item, const SPUUserUpdateState& state,
                                 std::function<void(SPUUserUpdateChoice)> reply) = 0;
    // A check the person started found nothing newer.
    virtual void showUpdateNotFound(std::function<void()> acknowledgement) = 0;
    virtual void showUpdaterError(const Error& error, std::function<void()> acknowledgement) = 0;

    // The download: begun (`cancellation` stops it), its length, more bytes received.
    virtual void showDownloadInitiated(std::function<void()> cancellation) = 0;
    virtual void showDownloadDidReceiveExpectedContentLength(std::uint64_t expectedContentLength) = 0;
    virtual void showDownloadDidReceiveData(std::uint64_t length) = 0;
    // The archive is checked and unpacked, then put in place.
    virtual void showDownloadDidStartExtractingUpdate() = 0;
    virtual void showInstallingUpdate() = 0;
    // The download and install ended, however they ended.
    virtual void dismissUpdateInstallation() = 0;
};

}  // namespace sys
