/*
 * Registers LumenoApp under that class name and gives each instance a delegate it owns.
 */
#include "Lumeno/LumenoApp.h"

namespace lumeno {

namespace {

const bool registered = sys::NSApplication::registerClass("LumenoApp", [] { return std::make_shared<LumenoApp>(); });

}  // namespace

LumenoApp::LumenoApp() : strongDelegate(std::make_shared<AppDelegate>()) {
    (void)registered;
    setDelegate(strongDelegate);
}

}  // namespace lumeno
