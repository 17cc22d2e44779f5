/*
 * Builds screen objects fresh from the windowing backend on every call, so no screen is cached
 * between calls. main() prefers the key window's screen, and bestFor() picks a screen by how much
 * of the rectangle it covers.
 */
#include "System/AppKit/NSScreen.h"

#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSWindow.h"
#include "System/AppKit/PlatformIntegration.h"

namespace sys {

std::vector<std::shared_ptr<NSScreen>> NSScreen::screens() {
    std::vector<std::shared_ptr<NSScreen>> result;
    for (auto& description : PlatformIntegration::current()->windowing()->screens()) {
        result.push_back(std::make_shared<NSScreen>(std::move(description)));
    }
    return result;
}

std::shared_ptr<NSScreen> NSScreen::main() {
    if (auto key = NSApplication::shared().keyWindow()) {
        if (auto screen = key->screen()) return screen;
    }
    auto all = screens();
    return all.empty() ? nullptr : all.front();
}

std::shared_ptr<NSScreen> NSScreen::bestFor(const NSRect& rect) {
    std::shared_ptr<NSScreen> best;
    CGFloat bestArea = 0;
    for (auto& screen : screens()) {
        CGFloat area = intersectionArea(rect, screen->frame());
        // The strict comparison keeps the earlier screen on a tie and leaves the result null when
        // every overlap is zero.
        if (area > bestArea) best = screen, bestArea = area;
    }
    return best;
}

}  // namespace sys
