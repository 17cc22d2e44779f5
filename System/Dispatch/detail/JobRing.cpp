#include "System/Dispatch/detail/JobRing.h"

#include <utility>

namespace sys::detail {

namespace {
constexpr std::size_t firstCapacity = 64;
// Kept across an empty moment up to this size; a larger buffer goes back to the heap.
constexpr std::size_t keptCapacity = 4096;
}  // namespace

void JobRing::push(PoolJob job) {
    if (count_ == capacity_) grow();
    slots_[(head_ + count_) & (capacity_ - 1)] = std::move(job);
    ++count_;
}

PoolJob JobRing::pop() {
    PoolJob job = std::move(slots_[head_]);
    head_ = (head_ + 1) & (capacity_ - 1);
    if (--count_ == 0) {
        head_ = 0;
        if (capacity_ > keptCapacity) {
            slots_.reset();
            capacity_ = 0;
        }
    }
    return job;
}

void JobRing::grow() {
    std::size_t capacity = capacity_ == 0 ? firstCapacity : 2 * capacity_;
    auto slots = std::make_unique<PoolJob[]>(capacity);
    for (std::size_t i = 0; i < count_; ++i) slots[i] = std::move(slots_[(head_ + i) & (capacity_ - 1)]);
    slots_ = std::move(slots);
    capacity_ = capacity;
    head_ = 0;
}

}  // namespace sys::detail
