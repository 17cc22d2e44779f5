/*
 * Builds transitions as immutable specs shared by pointer, so copies of an AnyTransition are cheap
 * and share one spec. effect() starts from a neutral Effect, and apply() folds the spec into it,
 * recursing through asymmetric and combined parts. A progress of 0 means fully away and 1 means in
 * place.
 */
#include "System/UI/AnyTransition.h"

namespace sys {

AnyTransition AnyTransition::make(Spec spec) { return AnyTransition(std::make_shared<const Spec>(std::move(spec))); }

AnyTransition AnyTransition::identity() { return make(Spec{}); }

AnyTransition AnyTransition::opacity() { return make(Spec{.kind = Kind::opacity}); }

AnyTransition AnyTransition::scale(CGFloat from, UnitPoint anchor) {
    return make(Spec{.kind = Kind::scale, .amount = from, .anchor = anchor});
}

AnyTransition AnyTransition::move(Edge::Value edge) { return make(Spec{.kind = Kind::move, .edge = edge}); }

AnyTransition AnyTransition::offset(CGFloat x, CGFloat y) { return make(Spec{.kind = Kind::offset, .x = x, .y = y}); }

AnyTransition AnyTransition::slide() { return asymmetric(move(Edge::leading), move(Edge::trailing)); }

AnyTransition AnyTransition::asymmetric(AnyTransition insertion, AnyTransition removal) {
    return make(Spec{.kind = Kind::asymmetric, .parts = {std::move(insertion), std::move(removal)}});
}

AnyTransition AnyTransition::combined(const AnyTransition& other) const {
    return make(Spec{.kind = Kind::combined, .parts = {*this, other}});
}

bool AnyTransition::isIdentity() const { return spec_->kind == Kind::identity; }

AnyTransition::Effect AnyTransition::effect(double progress, bool inserting, const CGRect& frame,
                                            const CGRect& container) const {
    Effect effect;
    apply(progress, inserting, frame, container, effect);
    return effect;
}

// Parts accumulate into the effect: opacity and scale multiply, offsets add, and the last scale
// part applied sets the anchor.
void AnyTransition::apply(double progress, bool inserting, const CGRect& frame, const CGRect& container,
                          Effect& effect) const {
    const double away = 1 - progress;
    switch (spec_->kind) {
    case Kind::identity: break;
    case Kind::opacity: effect.opacity *= progress; break;
    case Kind::scale:
        // Scale goes from `amount` at progress 0 to 1 at progress 1: starting from 0.5, a progress
        // of 0.4 gives 0.5 + 0.5 × 0.4 = 0.7.
        effect.scale *= spec_->amount + (1 - spec_->amount) * progress;
        effect.anchor = spec_->anchor;
        break;
    case Kind::offset:
        effect.dx += spec_->x * away;
        effect.dy += spec_->y * away;
        break;
    case Kind::move: {
        // Far enough that the view lies just outside its container's edge.
        CGFloat dx = 0, dy = 0;
        switch (spec_->edge) {
        case Edge::top: dy = -(frame.origin.y + frame.size.height - container.origin.y); break;
        case Edge::bottom: dy = container.origin.y + container.size.height - frame.origin.y; break;
        // Example: a frame at x 20 with width 100, in a container at x 0, gets dx = -120 at
        // progress 0. That puts its trailing edge on the container's leading edge.
        case Edge::leading: dx = -(frame.origin.x + frame.size.width - container.origin.x); break;
        case Edge::trailing: dx = container.origin.x + container.size.width - frame.origin.x; break;
        }
        effect.dx += dx * away;
        effect.dy += dy * away;
        break;
    }
    case Kind::asymmetric:
        // Part 0 is the insertion transition and part 1 the removal one, in the order asymmetric()
        // stores them.
        spec_->parts[inserting ? 0 : 1].apply(progress, inserting, frame, container, effect);
        break;
    case Kind::combined:
        // Parts are applied in order, so where both scale, the second part's anchor wins.
        for (const auto& part : spec_->parts) part.apply(progress, inserting, frame, container, effect);
        break;
    }
}

}  // namespace sys
