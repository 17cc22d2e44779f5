#pragma once

#include <string>

#include "CorvaleKit/interface/HUDManager.h"
#include "CorvaleKit/interface/HUDOptions.h"
#include "System/UI/State.h"
#include "System/UI/StateObject.h"
#include "System/UI/View.h"

namespace lumeno {

// The main window's content: the activation guide for the quick action. A header with the
// icon, the title and the update button; the features box and a notice; two numbered steps,
// the first with the settings button (Return presses it) and the second with two pictures;
// and a final step with an animated demonstration. It carries an alert and the heads-up
// overlay, which nothing in the application shows yet.
struct ContentView {
    sys::State<bool> isAlertShow{false};
    sys::State<std::string> alertMsg{""};
    sys::StateObject<corvale::HUDManager> hudManager;

    sys::View body() const;

    sys::View headerView() const;
    sys::View noticeView() const;
    sys::View featuresView() const;
    sys::View stepsView() const;
    sys::View finalStepView() const;

    // The settings button: the quick-action settings, by the address the system understands.
    static void openFinderExtensionSettings();
    // The update button: a check the person sees.
    static void checkForUpdates();
    // The overlay's look in this window.
    static corvale::HUDOptions hudOptions();
};

}  // namespace lumeno
