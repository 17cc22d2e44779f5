#pragma once

#include <memory>

#include "System/Combine/KeyValueObservable.h"
#include "System/Updater/SPUStandardUpdaterController.h"

namespace lumeno {

// The application's side of the updater: holds the standard updater controller, mirrors
// its updater's `canCheckForUpdates`, and runs the check of the application's start.
// Main thread only.
class KSparkleViewModel {
public:
    // The process's one instance, made at the first use.
    static KSparkleViewModel& shared();

    // Starts the updater with KSparkleViewModelHelper as its delegate, mirrors
    // `canCheckForUpdates`, and asks for a background check when automatic checks are on.
    KSparkleViewModel();
    KSparkleViewModel(const KSparkleViewModel&) = delete;
    KSparkleViewModel& operator=(const KSparkleViewModel&) = delete;

    // The start-up check: logged, then a check the person sees when automatic checks are on.
    void checkForUpdatesAtLaunch();

    const std::shared_ptr<sys::SPUStandardUpdaterController> updaterController;
    // Published: false at first, then the updater's value and each change of it.
    sys::KeyValueObservable<bool> canCheckForUpdates{false};

private:
    std::shared_ptr<sys::NSKeyValueObservation> observation_;
};

}  // namespace lumeno
