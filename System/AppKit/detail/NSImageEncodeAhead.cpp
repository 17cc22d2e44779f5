#include "System/AppKit/detail/NSImageEncodeAhead.h"

#include <algorithm>

#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/Error.h"
#include "System/Graphics/ImageSource.h"

namespace sys::detail {

NSImageEncodeAhead& NSImageEncodeAhead::shared() {
    // Never destroyed: a worker may still be finishing an encode when the process exits.
    static auto* ahead = new NSImageEncodeAhead();
    return *ahead;
}

void NSImageEncodeAhead::enlist(std::uint64_t image, std::shared_ptr<const ImageSource> source) {
    std::lock_guard lock(mutex_);
    listed_.push_back({image, std::move(source)});
}

void NSImageEncodeAhead::forget(std::uint64_t image) {
    std::lock_guard lock(mutex_);
    std::erase_if(listed_, [&](const Listed& listed) { return listed.image == image; });
    // A worker still encoding for it finishes into a slot no one holds any more.
    if (slot_ && slot_->image == image) slot_.reset();
}

std::shared_ptr<const Data> NSImageEncodeAhead::take(std::uint64_t image) {
    std::unique_lock lock(mutex_);
    std::erase_if(listed_, [&](const Listed& listed) { return listed.image == image; });
    std::shared_ptr<const Data> png;
    if (slot_ && slot_->image == image) {
        auto slot = slot_;
        finished_.wait(lock, [&] { return slot->done; });
        png = std::move(slot->png);
        if (slot_ == slot) slot_.reset();
    }
    // The next one is made while this one is written and the writer pauses.
    startNextLocked();
    return png;
}

void NSImageEncodeAhead::startNextLocked() {
    if (slot_ || listed_.empty()) return;
    Listed next = std::move(listed_.front());
    listed_.pop_front();
    auto slot = std::make_shared<Slot>();
    slot->image = next.image;
    slot_ = slot;
    ++madeAhead_;
    DispatchQueue::global(QoS::userInitiated).async([this, slot, source = std::move(next.source)] {
        std::shared_ptr<const Data> png;
        try {
            png = std::make_shared<const Data>(source->encode(ImageFormat::png));
        } catch (const Error&) {
            // The write encodes it again and meets the same failure there.
        }
        std::lock_guard lock(mutex_);
        // Forgotten meanwhile: the bytes go with this block.
        if (slot_ == slot) slot->png = std::move(png);
        slot->done = true;
        finished_.notify_all();
    });
}

std::uint64_t NSImageEncodeAhead::madeAhead() const {
    std::lock_guard lock(mutex_);
    return madeAhead_;
}

}  // namespace sys::detail
