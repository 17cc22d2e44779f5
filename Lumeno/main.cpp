#include <memory>

#include "Lumeno/LumenoApp.h"
#include "System/AppKit/NSApplicationMain.h"
#include "System/AppKit/PlatformIntegration.h"
#include "System/UI/Qt/HostingDesktopIntegration.h"

int main(int argc, char** argv) {
    // Real windows with declarative views hosted; the rest of the platform follows from it.
    sys::PlatformIntegration::install(std::make_shared<sys::HostingDesktopIntegration>(argc, argv));
    return sys::NSApplicationMain(argc, argv);
}
