/*
 * Builds the updater's progress window: a status line, a progress bar and one button, laid out at
 * fixed positions in a 400 by 120 window. The button and the window's close box both go through
 * one Target, which holds the action given to setButton. The Target runs that action later on the
 * main queue. close, and the destructor through it, clear the action before closing, so nothing
 * new is queued once the controller is closing.
 */
#include "System/Updater/SUStatusController.h"

#include "System/AppKit/NSWindowDelegate.h"
#include "System/Dispatch/DispatchQueue.h"

namespace sys {

// The button's target and the window's delegate: one object, so the close box and the
// button do the same.
// The action runs from the main queue, after the click or close has been handled, so it
// may close the window and end this controller.
class SUStatusController::Target : public NSObject, public NSWindowDelegate {
public:
    Target() {
        addAction("performButtonAction:", [this](NSObject*) { run(); });
    }
    bool windowShouldClose(NSWindow&) override {
        run();
        // Returning false keeps the window open; the action decides whether to close it.
        return false;
    }
    void run() const {
        // With no action set, a click or the close box does nothing, so the window stays open
        // while the button is disabled.
        if (action) DispatchQueue::main().async(action);
    }

    std::function<void()> action;
};

namespace {

constexpr double width = 400;
constexpr double height = 120;
constexpr double margin = 20;

}  // namespace

SUStatusController::SUStatusController(const std::string& title)
    : window_(NSWindow::make(NSRect{{0, 0}, {width, height}}, NSWindowStyleMask::titled | NSWindowStyleMask::closable)),
      status_(std::make_shared<NSTextField>(NSRect{{margin, 78}, {width - 2 * margin, 22}})),
      progress_(std::make_shared<NSProgressIndicator>(NSRect{{margin, 52}, {width - 2 * margin, 20}})),
      button_(std::make_shared<NSButton>(NSRect{{width - margin - 100, 12}, {100, 30}})),
      target_(std::make_shared<Target>()) {
    window_->setTitle(title);
    // The window is not released when it closes. window_ keeps owning it, so the close in the
    // destructor does not free it under the shared pointer.
    window_->setReleasedWhenClosed(false);
    window_->setDelegate(target_);
    status_->setEditable(false);
    button_->setTarget(target_);
    button_->setAction("performButtonAction:");
    // The button stays disabled until setButton gives it an action.
    button_->setEnabled(false);
    auto& content = *window_->contentView();
    content.addSubview(status_);
    content.addSubview(progress_);
    content.addSubview(button_);
    window_->center();
}

SUStatusController::~SUStatusController() { close(); }

void SUStatusController::show() { window_->makeKeyAndOrderFront(); }

void SUStatusController::close() {
    // The action is cleared before closing, so a click or close handled afterwards queues nothing
    // for a controller that may be ending.
    target_->action = nullptr;
    window_->close();
}

void SUStatusController::setStatusText(const std::string& text) { status_->setStringValue(text); }

void SUStatusController::setMaxProgressValue(double value) {
    // Setting a maximum switches the bar from indeterminate to determinate; setIndeterminate
    // switches it back.
    progress_->setIndeterminate(false);
    progress_->setMaxValue(value);
}

void SUStatusController::setProgressValue(double value) { progress_->setDoubleValue(value); }

void SUStatusController::setIndeterminate() { progress_->setIndeterminate(true); }

void SUStatusController::setButton(const std::string& title, std::function<void()> action) {
    button_->setTitle(title);
    // A null action disables the button, and the close box then does nothing either, since run
    // finds no action.
    button_->setEnabled(action != nullptr);
    target_->action = std::move(action);
}

}  // namespace sys
