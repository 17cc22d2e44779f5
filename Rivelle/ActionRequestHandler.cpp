#include "Rivelle/ActionRequestHandler.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "System/AppKit/NSImage.h"
#include "System/AppKit/NSPasteboard.h"
#include "System/Dispatch/DispatchGroup.h"
#include "System/Dispatch/DispatchQueue.h"

namespace rivelle {

namespace {

// Images in the order their loads finished; shared by the load handlers and the finishing
// step, which reads it only after the group is empty.
struct ImageList {
    std::mutex mutex;
    std::vector<std::shared_ptr<sys::NSImage>> images;

    void append(std::shared_ptr<sys::NSImage> image) {
        std::lock_guard lock(mutex);
        images.push_back(std::move(image));
    }
};

sys::Error userCancelled() { return sys::Error(sys::NSCocoaErrorDomain, sys::NSUserCancelledError); }

}  // namespace

void ActionRequestHandler::beginRequest(sys::NSExtensionContextPtr context) {
    // A request without a first extension item or without attachments cannot yield an image;
    // it ends the way a request without images does.
    const auto& inputItems = context->inputItems();
    if (inputItems.empty() || !inputItems.front() || !inputItems.front()->attachments) {
        sys::DispatchQueue::main().async([context] { context->cancelRequest(userCancelled()); });
        return;
    }
    const std::vector<sys::NSItemProviderPtr> attachments = *inputItems.front()->attachments;

    sys::DispatchGroup group;
    auto list = std::make_shared<ImageList>();

    for (const auto& provider : attachments) {
        group.enter();
        provider->loadInPlaceFileRepresentation(
            "public.image",
            [group, list](std::optional<sys::URL> url, bool /*openedInPlace*/, sys::ErrorPtr error) mutable {
                if (url) {
                    // The image holds none of the file's bytes; a photo's PNG is made only as
                    // its write comes near, one ahead at most, so a list of many images costs
                    // about what two do.
                    if (auto image = sys::NSImage::contentsOf(*url)) list->append(std::move(image));
                } else if (error) {
                    std::printf("%s\n", error->localizedDescription().c_str());
                    std::fflush(stdout);
                }
                group.leave();
            });
    }

    group.notify(sys::DispatchQueue::main(), [context, attachments, list] {
        auto& images = list->images;
        if (images.empty()) {
            context->cancelRequest(userCancelled());
            return;
        }
        auto& pasteboard = sys::NSPasteboard::general();
        for (const auto& image : images) {
            pasteboard.clearContents();
            pasteboard.writeObjects({image});
            // Clipboard managers that sample the pasteboard see each image in turn.
            if (images.size() >= 2) ::usleep(100000);
        }
        auto item = std::make_shared<sys::NSExtensionItem>();
        item->attachments = attachments;
        context->completeRequest({item}, [](bool) {});
    });
}

}  // namespace rivelle
