#pragma once

#include <vector>

#include "System/Foundation/URL.h"

namespace sys {

class NSApplication;

// What the application tells and asks its delegate; every answer has the platform's default.
class NSApplicationDelegate {
public:
    virtual ~NSApplicationDelegate() = default;
    virtual void applicationWillFinishLaunching(NSApplication&) {}
    virtual void applicationDidFinishLaunching(NSApplication&) {}
    // Files and links handed to the application: at launch, or by a later start of it.
    virtual void application(NSApplication&, const std::vector<URL>&) {}
    virtual bool applicationShouldTerminateAfterLastWindowClosed(NSApplication&) { return false; }
    virtual bool applicationShouldTerminate(NSApplication&) { return true; }
    virtual void applicationWillTerminate(NSApplication&) {}
};

}  // namespace sys
