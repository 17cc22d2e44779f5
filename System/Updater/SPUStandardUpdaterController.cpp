/*
 * Builds the standard user driver for the main bundle, then the updater that shows its windows
 * through it; userDriver_ is declared before updater_, so it already exists when the updater is
 * made. The constructor registers "checkForUpdates:" to forward to the updater's user-initiated
 * check and starts the updater when asked.
 */
#include "System/Updater/SPUStandardUpdaterController.h"

#include "System/Foundation/Bundle.h"

namespace sys {

SPUStandardUpdaterController::SPUStandardUpdaterController(
    bool startingUpdater, const std::shared_ptr<SPUUpdaterDelegate>& updaterDelegate,
    const std::shared_ptr<SPUStandardUserDriverDelegate>& userDriverDelegate)
    : userDriver_(std::make_shared<SPUStandardUserDriver>(Bundle::main(), userDriverDelegate)),
      updater_(SPUUpdater::make(Bundle::main(), userDriver_, updaterDelegate)) {
    addAction("checkForUpdates:", [this](NSObject* sender) { checkForUpdates(sender); });
    if (startingUpdater) startUpdater();
}

void SPUStandardUpdaterController::checkForUpdates(NSObject*) { updater_->checkForUpdates(); }

}  // namespace sys
