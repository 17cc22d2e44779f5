#pragma once

#include <cstdint>
#include <memory>

#include "System/AppKit/detail/NSImageAheadQueue.h"
#include "System/Foundation/Data.h"

namespace sys::detail {

struct NSImageEncodeAheadSlot {
    std::uint64_t image = 0;
    bool done = false;
    std::shared_ptr<const Data> png;  // null when the encode failed
};

// Makes the pasteboard PNG of the next image ahead of its write. Images that must be
// encoded for the pasteboard (any format but PNG) are listed in the order they are made;
// once an image has been written to a pasteboard, the next listed one is encoded on a worker
// thread while the writer copies, waits or pauses, and its write takes the finished bytes.
// At most one image is made ahead, and its bytes are handed over once: memory stays within
// the image being written and the one after it. An image written out of the listed order
// is encoded as it is written, as it would be without this.
class NSImageEncodeAhead : public NSImageAheadQueue<NSImageEncodeAheadSlot> {
public:
    static NSImageEncodeAhead& shared();

    // Forgets an image that goes away, and the bytes made for it.
    void forget(std::uint64_t image);
    // The PNG made ahead for `image`, waiting for it when it is being made; null when none
    // was (the caller encodes). Starts the next image's encode either way.
    std::shared_ptr<const Data> take(std::uint64_t image);

private:
    void startNextLocked();
};

}  // namespace sys::detail
