/*
 * Stores numbers that ease from an old setting to a new one under the animation current when the
 * setting changes; at() interpolates by the animation's progress, and set() restarts from whatever
 * is shown at that moment.
 */
#pragma once

// Internal to System/UI.

#include <optional>
#include <vector>

#include "System/UI/Animation.h"
#include "System/UI/detail/Element.h"

namespace sys::detail {

// A value that moves to a new setting over an animation when one is in effect.
struct AnimatedValues : ElementState {
    std::vector<CGFloat> from, to;
    double start = 0;
    std::optional<Animation> animation;
    bool initialized = false;

    std::vector<CGFloat> at(double now) const {
        // With no animation, or when the number of values changed, the target shows at once.
        if (!animation || from.size() != to.size()) return to;
        double p = animation->progress(now - start);
        std::vector<CGFloat> values(to.size());
        for (std::size_t i = 0; i < to.size(); ++i) values[i] = from[i] + (to[i] - from[i]) * p;
        return values;
    }
    bool running(double now) const { return animation && !animation->isFinished(now - start); }
    void set(std::vector<CGFloat> target, double now) {
        if (!initialized) {
            initialized = true;
            to = std::move(target);
            return;
        }
        if (target == to) return;
        if (auto current = currentAnimation()) {
            // Starting from the value shown, not the old target, keeps a retargeted animation from
            // jumping.
            from = at(now);
            start = now;
            animation = current;
        } else {
            animation.reset();
        }
        to = std::move(target);
    }
};

}  // namespace sys::detail
