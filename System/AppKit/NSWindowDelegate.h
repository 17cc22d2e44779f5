#pragma once

namespace sys {

class NSWindow;

// What a window asks and tells its delegate; every answer has the platform's default.
class NSWindowDelegate {
public:
    virtual ~NSWindowDelegate() = default;
    virtual bool windowShouldClose(NSWindow&) { return true; }
    virtual void windowWillClose(NSWindow&) {}
    virtual void windowDidBecomeKey(NSWindow&) {}
    virtual void windowDidResignKey(NSWindow&) {}
    virtual void windowDidResize(NSWindow&) {}
    virtual void windowDidMove(NSWindow&) {}
};

}  // namespace sys
