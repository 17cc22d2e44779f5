#pragma once

#include <mutex>
#include <vector>

#include "System/AppKit/WindowingBackend.h"

namespace sys {

// Windows without a display: they exist as objects with frames, titles and key state, so
// the code that arranges them runs in CI. The main loop is the plain run loop. The screens
// are a setting (one 1920 by 1080 screen of scale 1 unless a test gives others).
class HeadlessWindowing : public WindowingBackend {
public:
    HeadlessWindowing();

    std::string name() const override { return "headless"; }
    std::vector<ScreenDescription> screens() override;
    std::unique_ptr<WindowPeer> createWindowPeer(NSWindow&) override { return nullptr; }
    void run() override;
    void stop() override;
    void setCursor(const std::string& cursor) override;

    // An empty list puts the default screen back.
    void setScreens(std::vector<ScreenDescription> screens);
    // The cursor last set.
    std::string cursor() const;

private:
    mutable std::mutex mutex_;
    std::vector<ScreenDescription> screens_;
    std::string cursor_ = "arrow";
};

}  // namespace sys
