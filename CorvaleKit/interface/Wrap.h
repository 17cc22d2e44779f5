#pragma once

#include <concepts>
#include <functional>
#include <memory>

#include "System/AppKit/NSView.h"

namespace corvale {

// A desktop view in a declarative view tree. The expression that makes it is kept unevaluated
// and run each time the framework makes the desktop view (once per place in the tree);
// `updater`, when given, runs at every update with that same view.
template <class Wrapped>
    requires std::derived_from<Wrapped, sys::NSView>
struct Wrap {
    explicit Wrap(std::function<std::shared_ptr<Wrapped>()> view, std::function<void(Wrapped&)> updater = nullptr)
        : makeView(std::move(view)), update(std::move(updater)) {}

    std::function<std::shared_ptr<Wrapped>()> makeView;
    std::function<void(Wrapped&)> update;

    std::shared_ptr<Wrapped> makeNSView() const { return makeView(); }
    void updateNSView(Wrapped& view) const {
        if (update) update(view);
    }
};

}  // namespace corvale
