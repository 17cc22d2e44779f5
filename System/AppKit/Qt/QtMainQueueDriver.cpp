#include "System/AppKit/Qt/QtMainQueueDriver.h"

#include <chrono>

#include "System/Dispatch/RunLoop.h"

namespace sys::detail {

QtMainQueueDriver::QtMainQueueDriver() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { drain(); });
    RunLoop::main().setWakeUpHandler([this] { wake(); });
    // Work queued before the desktop came up.
    wake();
}

QtMainQueueDriver::~QtMainQueueDriver() { RunLoop::main().setWakeUpHandler(nullptr); }

void QtMainQueueDriver::wake() {
    // One queued drain at a time, whatever the number of posts before it runs.
    if (pending_.exchange(true)) return;
    QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
}

void QtMainQueueDriver::drain() {
    pending_.store(false);
    auto next = RunLoop::main().drainMainQueue();
    if (!next) return;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(*next).count();
    timer_.start(static_cast<int>(std::min<long long>(ms, 24LL * 3600 * 1000)));
}

}  // namespace sys::detail
