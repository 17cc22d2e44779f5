/*
 * Builds the key-swallowing view and asks for first responder asynchronously, because a freshly
 * made view has no window yet.
 */
#include "CorvaleKit/interface/KeyEventHandlingView.h"

#include "System/AppKit/NSWindow.h"
#include "System/Dispatch/DispatchQueue.h"

namespace corvale {

std::shared_ptr<sys::NSView> KeyEventHandlingView::makeNSView() const {
    auto view = std::make_shared<KeyView>(sys::NSRect{});
    // The block holds the view, so it stays alive until the request runs.
    sys::DispatchQueue::main().async([view] {
        if (auto* window = view->window()) window->makeFirstResponder(view.get());
    });
    return view;
}

}  // namespace corvale
