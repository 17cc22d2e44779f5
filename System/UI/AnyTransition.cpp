#include "System/UI/AnyTransition.h"

namespace sys {

AnyTransition AnyTransition::identity() { return AnyTransition(std::make_shared<Spec>()); }

AnyTransition AnyTransition::opacity() {
    auto spec = std::make_shared<Spec>();
    spec->kind = Kind::opacity;
    return AnyTransition(spec);
}

AnyTransition AnyTransition::scale(CGFloat from, UnitPoint anchor) {
    auto spec = std::make_shared<Spec>();
    spec->kind = Kind::scale;
    spec->amount = from;
    spec->anchor = anchor;
    return AnyTransition(spec);
}

AnyTransition AnyTransition::move(Edge::Value edge) {
    auto spec = std::make_shared<Spec>();
    spec->kind = Kind::move;
    spec->edge = edge;
    return AnyTransition(spec);
}

AnyTransition AnyTransition::offset(CGFloat x, CGFloat y) {
    auto spec = std::make_shared<Spec>();
    spec->kind = Kind::offset;
    spec->x = x;
    spec->y = y;
    return AnyTransition(spec);
}

AnyTransition AnyTransition::slide() { return asymmetric(move(Edge::leading), move(Edge::trailing)); }

AnyTransition AnyTransition::asymmetric(AnyTransition insertion, AnyTransition removal) {
    auto spec = std::make_shared<Spec>();
    spec->kind = Kind::asymmetric;
    spec->parts = {std::move(insertion), std::move(removal)};
    return AnyTransition(spec);
}

AnyTransition AnyTransition::combined(const AnyTransition& other) const {
    auto spec = std::make_shared<Spec>();
    spec->kind = Kind::combined;
    spec->parts = {*this, other};
    return AnyTransition(spec);
}

bool AnyTransition::isIdentity() const { return spec_->kind == Kind::identity; }

AnyTransition::Effect AnyTransition::effect(double progress, bool inserting, const CGRect& frame,
                                            const CGRect& container) const {
    Effect effect;
    apply(progress, inserting, frame, container, effect);
    return effect;
}

void AnyTransition::apply(double progress, bool inserting, const CGRect& frame, const CGRect& container,
                          Effect& effect) const {
    const double away = 1 - progress;
    switch (spec_->kind) {
    case Kind::identity: break;
    case Kind::opacity: effect.opacity *= progress; break;
    case Kind::scale:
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
        case Edge::leading: dx = -(frame.origin.x + frame.size.width - container.origin.x); break;
        case Edge::trailing: dx = container.origin.x + container.size.width - frame.origin.x; break;
        }
        effect.dx += dx * away;
        effect.dy += dy * away;
        break;
    }
    case Kind::asymmetric:
        spec_->parts[inserting ? 0 : 1].apply(progress, inserting, frame, container, effect);
        break;
    case Kind::combined:
        for (const auto& part : spec_->parts) part.apply(progress, inserting, frame, container, effect);
        break;
    }
}

}  // namespace sys
