#pragma once

#include <atomic>
#include <memory>

namespace sys {

// A thread object: a subclass overrides main(), and start() runs it on a new thread of its
// own. The running thread holds the object, so it lives at least until main() returns; the
// thread is detached, as the platform's threads are.
class NSThread : public std::enable_shared_from_this<NSThread> {
public:
    NSThread() = default;
    virtual ~NSThread() = default;
    NSThread(const NSThread&) = delete;
    NSThread& operator=(const NSThread&) = delete;

    // Once only: a second start is a programming error. The object must be held by a
    // shared_ptr.
    void start();

    bool isExecuting() const { return state_.load() == State::executing; }
    bool isFinished() const { return state_.load() == State::finished; }

protected:
    // The thread's work; the base does nothing.
    virtual void main() {}

private:
    enum class State { made, executing, finished };
    std::atomic<State> state_{State::made};
};

}  // namespace sys
