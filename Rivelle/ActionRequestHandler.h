#pragma once

#include "System/Extension/NSExtensionContext.h"

namespace rivelle {

// The quick action: puts every image the request carries on the general pasteboard, one
// after the other, so that the last one stays there, then completes the request. A request
// that yields no image is cancelled with the user-cancelled error.
class ActionRequestHandler : public sys::NSExtensionRequestHandling {
public:
    ActionRequestHandler() = default;
    void beginRequest(sys::NSExtensionContextPtr context) override;
};

}  // namespace rivelle
