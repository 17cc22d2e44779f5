#pragma once

#include <memory>
#include <optional>
#include <string>

#include "System/AppKit/NSObject.h"
#include "System/Updater/SPUUpdaterDelegate.h"

namespace lumeno {

// The updater's delegate: tells it where the release feed is. Keeps no state.
class KSparkleViewModelHelper : public sys::NSObject, public sys::SPUUpdaterDelegate {
public:
    // The Info.plist key of the update server's host (a name or address, with a port when
    // it is not the standard one).
    static constexpr const char* updateHostKey = "LumenoUpdateHost";
    static constexpr const char* feedPath = "/Lumeno/appcast.xml";

    // The one instance, made at the first use and kept for the process's life.
    static const std::shared_ptr<KSparkleViewModelHelper>& shared();

    // "https://" + the host + "/Lumeno/appcast.xml"; empty when the bundle names no usable
    // host, which the updater reports as a missing feed.
    std::optional<std::string> feedURLString(sys::SPUUpdater& updater) override;
    void updater(sys::SPUUpdater& updater, const sys::SUAppcastItem& item) override;
    void updater(sys::SPUUpdater& updater, const sys::SUAppcastItem& item, const sys::Error& error) override;
};

}  // namespace lumeno
