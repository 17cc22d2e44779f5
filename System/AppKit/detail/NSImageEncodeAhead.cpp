#include "System/AppKit/detail/NSImageEncodeAhead.h"

#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/Error.h"
#include "System/Graphics/ImageSource.h"

namespace sys::detail {

NSImageEncodeAhead& NSImageEncodeAhead::shared() {
    // Never destroyed: a worker may still be finishing an encode when the process exits.
    static auto* ahead = new NSImageEncodeAhead();
    return *ahead;
}

void NSImageEncodeAhead::forget(std::uint64_t image) {
    std::lock_guard lock(mutex_);
    unlistLocked(image);
    // A worker still encoding for it finishes into a slot no one holds any more.
    if (slot_ && slot_->image == image) slot_.reset();
}

std::shared_ptr<const Data> NSImageEncodeAhead::take(std::uint64_t image) {
    std::unique_lock lock(mutex_);
    unlistLocked(image);
    std::shared_ptr<const Data> png;
    if (auto slot = finishedSlotLocked(image, lock)) png = std::move(slot->png);
    // The next one is made while this one is written and the writer pauses.
    startNextLocked();
    return png;
}

void NSImageEncodeAhead::startNextLocked() {
    auto next = nextLocked();
    if (!next) return;
    auto slot = std::make_shared<NSImageEncodeAheadSlot>();
    slot->image = next->image;
    startLocked(slot);
    DispatchQueue::global(QoS::userInitiated).async([this, slot, source = std::move(next->source)] {
        std::shared_ptr<const Data> png;
        try {
            png = std::make_shared<const Data>(source->encode(ImageFormat::png));
        } catch (const Error&) {
            // The write encodes it again and meets the same failure there.
        }
        std::lock_guard lock(mutex_);
        // Forgotten meanwhile: the bytes go with this block.
        if (slot_ == slot) slot->png = std::move(png);
        doneLocked(*slot);
    });
}

}  // namespace sys::detail
