#pragma once

#include <functional>
#include <optional>

namespace sys {

// How a change moves from its old look to its new one: a timing curve over a duration, after
// an optional delay. A value.
class Animation {
public:
    enum class Curve { linear, easeIn, easeOut, easeInOut };

    // The platform's default animation: ease in and out over 0.35 s.
    static Animation defaultAnimation() { return easeInOut(); }
    static Animation easeInOut(double duration = 0.35) { return Animation(Curve::easeInOut, duration); }
    static Animation easeIn(double duration = 0.35) { return Animation(Curve::easeIn, duration); }
    static Animation easeOut(double duration = 0.35) { return Animation(Curve::easeOut, duration); }
    static Animation linear(double duration = 0.35) { return Animation(Curve::linear, duration); }

    Animation delay(double seconds) const;
    Animation speed(double factor) const;

    Curve curve() const { return curve_; }
    double duration() const { return duration_; }
    double delayTime() const { return delay_; }
    // The share of the change shown `elapsed` seconds after it began: 0 before the delay
    // ends, 1 from the end on, the curve in between.
    double progress(double elapsed) const;
    bool isFinished(double elapsed) const { return elapsed >= delay_ + duration_; }

    bool operator==(const Animation&) const = default;

private:
    Animation(Curve curve, double duration) : curve_(curve), duration_(duration) {}

    Curve curve_;
    double duration_;
    double delay_ = 0;
};

// The context of one change of state: the animation it runs with, if any.
struct Transaction {
    std::optional<Animation> animation;
    bool disablesAnimations = false;

    // The calling thread's transaction: the one withAnimation() opened, else none.
    static const Transaction& current();
};

// Runs `body` with `animation` as the transaction's: the changes of state it makes are shown
// with that animation.
void withAnimation(std::optional<Animation> animation, const std::function<void()>& body);
inline void withAnimation(const std::function<void()>& body) { withAnimation(Animation::defaultAnimation(), body); }

}  // namespace sys
