#pragma once

// Internal to the desktop integration.

#include <QObject>
#include <QTimer>
#include <atomic>

namespace sys::detail {

// Makes Qt's event loop the main run loop: every post to the main dispatch queue wakes the
// loop (through the run loop's wake-up hook), which then drains the queue and arms a timer
// for the next main-queue timer. Nested loops (modal dialogs) drain it as well.
class QtMainQueueDriver : public QObject {
public:
    QtMainQueueDriver();
    ~QtMainQueueDriver() override;

private:
    void wake();
    void drain();

    std::atomic<bool> pending_{false};
    QTimer timer_;
};

}  // namespace sys::detail
