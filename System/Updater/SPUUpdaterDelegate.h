#pragma once

#include <optional>
#include <string>

#include "System/Foundation/Error.h"
#include "System/Updater/SUAppcastItem.h"

namespace sys {

class SPUUpdater;

// What the updater asks and tells its delegate; every answer has a default. Called on the
// main thread.
class SPUUpdaterDelegate {
public:
    virtual ~SPUUpdaterDelegate() = default;

    // The feed's address for this check; nullopt takes the bundle's "SUFeedURL".
    virtual std::optional<std::string> feedURLString(SPUUpdater&) { return std::nullopt; }
    // The archive of `item` arrived whole (before it is checked and unpacked).
    virtual void updater(SPUUpdater&, const SUAppcastItem& /*didDownloadUpdate*/) {}
    // The archive of `item` could not be downloaded.
    virtual void updater(SPUUpdater&, const SUAppcastItem& /*failedToDownloadUpdate*/, const Error& /*error*/) {}
};

}  // namespace sys
