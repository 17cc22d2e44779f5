#include "System/Foundation/NSThread.h"

#include <exception>
#include <string>
#include <thread>

#include "System/Base/Fatal.h"

namespace sys {

void NSThread::start() {
    auto self = weak_from_this().lock();
    if (!self) fatal("NSThread: a thread must be held by a shared_ptr to be started");
    State expected = State::made;
    if (!state_.compare_exchange_strong(expected, State::executing))
        fatal("NSThread: start() called on a thread that was already started");
    std::thread([self] {
        try {
            self->main();
        } catch (const std::exception& error) {
            // An exception leaving a thread's main ends the process, as on the platform; say why.
            fatal(std::string("uncaught exception on a thread: ") + error.what());
        }
        self->state_ = State::finished;
    }).detach();
}

}  // namespace sys
