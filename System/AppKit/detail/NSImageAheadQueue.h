#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace sys {
class ImageSource;
}

namespace sys::detail {

// What the pasteboard's work made ahead of a write shares: images listed in the order they
// are made, and at most one of them in the making at a time, in a slot its worker fills.
// `Slot` has an `image` number and a `done` flag set (under the mutex) when its worker ends.
template <class Slot>
class NSImageAheadQueue {
public:
    // Lists an image by a number that no other image of the process has; its source is kept
    // until the image is forgotten or taken up.
    void enlist(std::uint64_t image, std::shared_ptr<const ImageSource> source) {
        std::lock_guard lock(mutex_);
        listed_.push_back({image, std::move(source)});
    }

    // How many were started ahead in this process (statistics for tests and benchmarks).
    std::uint64_t madeAhead() const {
        std::lock_guard lock(mutex_);
        return madeAhead_;
    }

protected:
    struct Listed {
        std::uint64_t image;
        std::shared_ptr<const ImageSource> source;
    };

    void unlistLocked(std::uint64_t image) {
        std::erase_if(listed_, [&](const Listed& listed) { return listed.image == image; });
    }

    // The slot made for `image` once its worker is done, no longer current; null when none is.
    std::shared_ptr<Slot> finishedSlotLocked(std::uint64_t image, std::unique_lock<std::mutex>& lock) {
        if (!slot_ || slot_->image != image) return nullptr;
        auto slot = slot_;
        finished_.wait(lock, [&] { return slot->done; });
        if (slot_ == slot) slot_.reset();
        return slot;
    }

    // The next listed image to make, taken off the list, when none is in the making.
    std::optional<Listed> nextLocked() {
        if (slot_ || listed_.empty()) return std::nullopt;
        Listed next = std::move(listed_.front());
        listed_.pop_front();
        return next;
    }

    // Makes `slot` the one in the making.
    void startLocked(std::shared_ptr<Slot> slot) {
        slot_ = std::move(slot);
        ++madeAhead_;
    }

    // Called by the worker, under the mutex, when it ends.
    void doneLocked(Slot& slot) {
        slot.done = true;
        finished_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable finished_;
    std::deque<Listed> listed_;
    std::shared_ptr<Slot> slot_;
    std::uint64_t madeAhead_ = 0;
};

}  // namespace sys::detail
