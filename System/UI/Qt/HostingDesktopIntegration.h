#pragma once

#include "System/AppKit/Qt/DesktopIntegration.h"

namespace sys {

// The desktop integration with declarative views hosted: what an application that shows
// NSHostingViews installs at start-up in place of DesktopIntegration.
class HostingDesktopIntegration : public DesktopIntegration {
public:
    HostingDesktopIntegration();
    HostingDesktopIntegration(int& argc, char** argv);
};

}  // namespace sys
