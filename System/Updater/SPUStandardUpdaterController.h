#pragma once

#include <memory>

#include "System/AppKit/NSObject.h"
#include "System/Updater/SPUStandardUserDriver.h"
#include "System/Updater/SPUStandardUserDriverDelegate.h"
#include "System/Updater/SPUUpdater.h"
#include "System/Updater/SPUUpdaterDelegate.h"

namespace sys {

// The updater of the main bundle with the standard user driver, ready for an application:
// a menu item or button sends "checkForUpdates:" to it. Both delegates are held weakly.
// Main thread only.
class SPUStandardUpdaterController : public NSObject {
public:
    // init(startingUpdater:updaterDelegate:userDriverDelegate:).
    SPUStandardUpdaterController(bool startingUpdater, const std::shared_ptr<SPUUpdaterDelegate>& updaterDelegate,
                                 const std::shared_ptr<SPUStandardUserDriverDelegate>& userDriverDelegate);

    const std::shared_ptr<SPUUpdater>& updater() const { return updater_; }
    const std::shared_ptr<SPUStandardUserDriver>& userDriver() const { return userDriver_; }

    void startUpdater() { updater_->startUpdater(); }
    // A check the person started, with the updater's own windows.
    void checkForUpdates(NSObject* sender);

private:
    std::shared_ptr<SPUStandardUserDriver> userDriver_;
    std::shared_ptr<SPUUpdater> updater_;
};

}  // namespace sys
