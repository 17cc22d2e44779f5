#pragma once

#include <memory>

#include "System/AppKit/NSView.h"

namespace corvale {

// An empty desktop view that takes the keyboard focus once it is in a window and swallows
// every key press, so typing goes nowhere while it holds the focus (and no alert sounds).
struct KeyEventHandlingView {
    class KeyView : public sys::NSView {
    public:
        explicit KeyView(const sys::NSRect& frame) : sys::NSView(frame) {}
        const char* className() const override { return "KeyView"; }
        bool acceptsFirstResponder() const override { return true; }
        void keyDown(const sys::NSEvent&) override {}
    };

    // The focus is asked for on a later turn of the main loop, once the view is in its window;
    // a view that has left its window by then asks nothing.
    std::shared_ptr<sys::NSView> makeNSView() const;
    void updateNSView(sys::NSView&) const {}
};

}  // namespace corvale
