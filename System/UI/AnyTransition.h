#pragma once

#include <memory>
#include <vector>

#include "System/Graphics/Geometry.h"
#include "System/UI/Alignment.h"
#include "System/UI/UnitPoint.h"
#include "System/UI/EdgeInsets.h"

namespace sys {

// How a view comes in when it is inserted and goes when it is removed, under an animation.
// The default, when a view names none, is opacity (a fade).
class AnyTransition {
public:
    // What the transition does to a view at a point of its way: 0 is away, 1 in place.
    struct Effect {
        CGFloat opacity = 1;
        CGFloat dx = 0;
        CGFloat dy = 0;
        CGFloat scale = 1;
        UnitPoint anchor;
    };

    static AnyTransition identity();
    static AnyTransition opacity();
    static AnyTransition scale(CGFloat from = 0, UnitPoint anchor = UnitPoint::center());
    // Comes in from the container's edge and goes back there.
    static AnyTransition move(Edge::Value edge);
    static AnyTransition offset(CGFloat x, CGFloat y);
    // In from the leading edge, out at the trailing one.
    static AnyTransition slide();
    static AnyTransition asymmetric(AnyTransition insertion, AnyTransition removal);
    AnyTransition combined(const AnyTransition& other) const;

    // The effect on a view of `frame` in a container of `container` (root coordinates).
    Effect effect(double progress, bool inserting, const CGRect& frame, const CGRect& container) const;

    bool isIdentity() const;

private:
    enum class Kind { identity, opacity, scale, move, offset, asymmetric, combined };
    struct Spec {
        Kind kind = Kind::identity;
        CGFloat amount = 0;
        CGFloat x = 0, y = 0;
        Edge::Value edge = Edge::top;
        UnitPoint anchor{};
        std::vector<AnyTransition> parts{};
    };
    explicit AnyTransition(std::shared_ptr<const Spec> spec) : spec_(std::move(spec)) {}
    static AnyTransition make(Spec spec);
    void apply(double progress, bool inserting, const CGRect& frame, const CGRect& container, Effect& effect) const;

    std::shared_ptr<const Spec> spec_;
};

}  // namespace sys
