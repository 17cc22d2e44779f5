#pragma once

#include "System/Dispatch/detail/PoolJob.h"

#include <cstddef>
#include <memory>

namespace sys::detail {

// A first-in first-out list of jobs in one circular buffer. Once it has grown to the
// backlog it sees, pushing and popping allocate nothing; a large buffer is given back when
// the list runs empty, so a burst does not pin its memory.
class JobRing {
public:
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }

    void push(PoolJob job);
    // The list must not be empty.
    PoolJob pop();

private:
    void grow();

    std::unique_ptr<PoolJob[]> slots_;
    std::size_t capacity_ = 0;  // zero or a power of two
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

}  // namespace sys::detail
