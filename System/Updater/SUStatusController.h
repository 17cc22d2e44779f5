#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "System/AppKit/NSButton.h"
#include "System/AppKit/NSProgressIndicator.h"
#include "System/AppKit/NSTextField.h"
#include "System/AppKit/NSWindow.h"

namespace sys {

// The updater's progress window: a line of status, a progress bar and one button (Cancel
// while the download runs). Closing the window presses the button while it is enabled.
class SUStatusController {
public:
    explicit SUStatusController(const std::string& title);
    ~SUStatusController();
    SUStatusController(const SUStatusController&) = delete;
    SUStatusController& operator=(const SUStatusController&) = delete;

    void show();
    void close();

    void setStatusText(const std::string& text);
    // An indeterminate bar until a maximum is set.
    void setMaxProgressValue(double value);
    void setProgressValue(double value);
    void setIndeterminate();
    // The button's title and what it does; a null action disables it.
    void setButton(const std::string& title, std::function<void()> action);

    NSWindow& window() { return *window_; }
    NSTextField& statusField() { return *status_; }
    NSProgressIndicator& progressBar() { return *progress_; }
    NSButton& button() { return *button_; }

private:
    class Target;

    std::shared_ptr<NSWindow> window_;
    std::shared_ptr<NSTextField> status_;
    std::shared_ptr<NSProgressIndicator> progress_;
    std::shared_ptr<NSButton> button_;
    std::shared_ptr<Target> target_;
};

}  // namespace sys
