/*
 * Implements the animation timing curves, and the per-thread transaction that withAnimation sets
 * around a block of state changes.
 */
#include "System/UI/Animation.h"

#include <algorithm>
#include <cmath>

namespace sys {

namespace {

// A cubic Bézier timing curve from (0, 0) to (1, 1) through the control points (x1, y1) and
// (x2, y2): the y where the curve's x is `x`.
double cubicBezier(double x1, double y1, double x2, double y2, double x) {
    auto bez = [](double a, double b, double t) {
        double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    auto slope = [](double a, double b, double t) {
        double u = 1 - t;
        return 3 * u * u * a + 6 * u * t * (b - a) + 3 * t * t * (1 - b);
    };
    // Finds the curve parameter t whose x equals the input by Newton's method: up to eight steps
    // from t = x, stopping early where the slope is near zero, clamped to [0, 1].
    double t = x;
    for (int i = 0; i < 8; ++i) {
        double d = slope(x1, x2, t);
        if (std::abs(d) < 1e-6) break;
        t = std::clamp(t - (bez(x1, x2, t) - x) / d, 0.0, 1.0);
    }
    return bez(y1, y2, t);
}

thread_local Transaction currentTransaction;

}  // namespace

Animation Animation::delay(double seconds) const {
    Animation animation = *this;
    animation.delay_ = seconds;
    return animation;
}

Animation Animation::speed(double factor) const {
    Animation animation = *this;
    // Dividing the duration speeds the animation up: factor 2 turns 0.35 s into 0.175 s. A factor
    // of zero or below changes nothing, and the delay is never scaled.
    if (factor > 0) animation.duration_ /= factor;
    return animation;
}

double Animation::progress(double elapsed) const {
    double t = elapsed - delay_;
    if (t <= 0) return 0;
    // A zero duration jumps to 1 once the delay ends. Example: delay 0.5, duration 2 and elapsed
    // 1.5 give t = 1 and x = 0.5, so linear progress is 0.5.
    if (duration_ <= 0 || t >= duration_) return 1;
    double x = t / duration_;
    switch (curve_) {
    case Curve::linear: return x;
    case Curve::easeIn: return cubicBezier(0.42, 0, 1, 1, x);
    case Curve::easeOut: return cubicBezier(0, 0, 0.58, 1, x);
    case Curve::easeInOut: return cubicBezier(0.42, 0, 0.58, 1, x);
    }
    return x;
}

const Transaction& Transaction::current() { return currentTransaction; }

void withAnimation(std::optional<Animation> animation, const std::function<void()>& body) {
    // Restores the previous transaction on both normal and exceptional exit, so nested calls see
    // the outer animation again once theirs ends.
    Transaction saved = currentTransaction;
    currentTransaction.animation = animation;
    try {
        body();
    } catch (...) {
        currentTransaction = saved;
        throw;
    }
    currentTransaction = saved;
}

}  // namespace sys
