/*
 * Connects the application to the standard updater controller. The constructor starts the
 * controller with the helper as its delegate, mirrors canCheckForUpdates into a published value,
 * and starts a background check when automatic checks are on. checkForUpdatesAtLaunch logs its
 * decision and then runs a visible check.
 */
#include "Lumeno/KSparkleViewModel.h"

#include "Lumeno/KSparkleViewModelHelper.h"
#include "Lumeno/LogMan.h"

namespace lumeno {

KSparkleViewModel& KSparkleViewModel::shared() {
    // Never destroyed: the updater may still report while the process ends.
    static auto* model = new KSparkleViewModel();
    return *model;
}

KSparkleViewModel::KSparkleViewModel()
    : updaterController(
          std::make_shared<sys::SPUStandardUpdaterController>(true, KSparkleViewModelHelper::shared(), nullptr)) {
    auto& updater = *updaterController->updater();
    // The initial option sends the current value at once, so the mirror is right before any
    // change; capturing this depends on shared() never destroying its instance.
    observation_ = updater.canCheckForUpdates().observe(
        sys::NSKeyValueObservingOptions::initial | sys::NSKeyValueObservingOptions::new_,
        [this](const bool& value) { canCheckForUpdates.set(value); });
    if (updater.automaticallyChecksForUpdates()) updater.checkForUpdatesInBackground();
}

void KSparkleViewModel::checkForUpdatesAtLaunch() {
    auto& log = LogMan::shared();
    log.info("sparkle init");
    if (!updaterController->updater()->automaticallyChecksForUpdates()) {
        log.info("auto check update disabled");
        return;
    }
    log.info("auto check update enabled, now start check");
    updaterController->checkForUpdates(nullptr);
}

}  // namespace lumeno
