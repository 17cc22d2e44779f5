/*
 * Both constructors build the base DesktopIntegration and then call QtHosting::install(), so
 * hosting is installed whichever constructor the application uses.
 */
#include "System/UI/Qt/HostingDesktopIntegration.h"

#include "System/UI/Qt/QtHosting.h"

namespace sys {

HostingDesktopIntegration::HostingDesktopIntegration() { QtHosting::install(); }

HostingDesktopIntegration::HostingDesktopIntegration(int& argc, char** argv) : DesktopIntegration(argc, argv) {
    QtHosting::install();
}

}  // namespace sys
