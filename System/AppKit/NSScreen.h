#pragma once

#include <memory>
#include <string>
#include <vector>

#include "System/AppKit/NSGeometry.h"
#include "System/AppKit/WindowingBackend.h"

namespace sys {

// A screen of the desktop, as the windowing backend of the platform integration reports it
// at the moment of the call.
class NSScreen {
public:
    explicit NSScreen(ScreenDescription description) : description_(std::move(description)) {}

    // Every screen, the primary one first.
    static std::vector<std::shared_ptr<NSScreen>> screens();
    // The screen of the key window, else the primary screen.
    static std::shared_ptr<NSScreen> main();
    // The screen sharing the largest area with `rect`; null when it lies on none.
    static std::shared_ptr<NSScreen> bestFor(const NSRect& rect);

    NSRect frame() const { return description_.frame; }
    NSRect visibleFrame() const { return description_.visibleFrame; }
    CGFloat backingScaleFactor() const { return description_.backingScaleFactor; }
    const std::string& localizedName() const { return description_.name; }

private:
    ScreenDescription description_;
};

}  // namespace sys
