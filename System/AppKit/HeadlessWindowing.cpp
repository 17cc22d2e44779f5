/*
 * Keeps the headless backend's screen list and cursor behind one mutex, so they can be read and
 * set from other threads, and hands the main loop to the main run loop.
 */
#include "System/AppKit/HeadlessWindowing.h"

#include "System/Dispatch/RunLoop.h"

namespace sys {

namespace {
ScreenDescription defaultScreen() {
    NSRect frame{{0, 0}, {1920, 1080}};
    return ScreenDescription{frame, frame, 1, "headless"};
}
}  // namespace

HeadlessWindowing::HeadlessWindowing() : screens_{defaultScreen()} {}

std::vector<ScreenDescription> HeadlessWindowing::screens() {
    std::lock_guard lock(mutex_);
    return screens_;
}

void HeadlessWindowing::setScreens(std::vector<ScreenDescription> screens) {
    std::lock_guard lock(mutex_);
    // The list is never empty: an empty argument puts back the single default screen.
    screens_ = screens.empty() ? std::vector<ScreenDescription>{defaultScreen()} : std::move(screens);
}

// run() blocks on the main run loop until stop() ends that same loop.
void HeadlessWindowing::run() { RunLoop::main().run(); }

void HeadlessWindowing::stop() { RunLoop::main().stop(); }

void HeadlessWindowing::setCursor(const std::string& cursor) {
    std::lock_guard lock(mutex_);
    cursor_ = cursor;
}

std::string HeadlessWindowing::cursor() const {
    std::lock_guard lock(mutex_);
    return cursor_;
}

}  // namespace sys
