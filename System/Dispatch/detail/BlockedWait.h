#pragma once

namespace sys::detail {

// Marks the scope in which the calling thread waits, inside dispatch, for work that may
// itself need a worker of the pool (a group's blocks, a once being run, a queue held by
// someone else). On a worker the pool may then grow past its cap by one, so that a cap
// filled with such waiters cannot wait forever. On any other thread it does nothing.
class BlockedWait {
public:
    BlockedWait();
    ~BlockedWait();
    BlockedWait(const BlockedWait&) = delete;
    BlockedWait& operator=(const BlockedWait&) = delete;

private:
    bool counted_;
};

}  // namespace sys::detail
