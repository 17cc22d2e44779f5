#pragma once

#include <concepts>
#include <functional>
#include <memory>

#include "System/Dispatch/DispatchQueue.h"
#include "System/UI/State.h"
#include "System/UI/View.h"

namespace corvale {

// Watches a value the framework animates: `animatableData` is set to each value shown on the
// way, and every time it lands on `targetValue` the completion is queued on the main queue
// (later, never inside the animation step; again for every landing).
template <class Value>
    requires(std::equality_comparable<Value> && std::convertible_to<Value, double>)
struct AnimationCompletionObserverModifier {
    AnimationCompletionObserverModifier(Value observedValue, std::function<void()> completion)
        : targetValue(observedValue), completion(std::move(completion)), animatableData_(observedValue) {}

    const Value& animatableData() const { return animatableData_; }
    void setAnimatableData(Value value) {
        animatableData_ = value;
        notifyCompletionIfFinished();
    }

    Value targetValue;
    std::function<void()> completion;

    sys::View body(sys::View content) const {
        auto target = targetValue;
        auto done = completion;
        return content.onAnimatedValue({static_cast<sys::CGFloat>(targetValue)}, [target, done](const std::vector<sys::CGFloat>& shown) {
            AnimationCompletionObserverModifier observer(target, done);
            observer.setAnimatableData(static_cast<Value>(shown.front()));
        });
    }

private:
    void notifyCompletionIfFinished() {
        if (!(animatableData_ == targetValue)) return;
        if (completion) sys::DispatchQueue::main().async(completion);
    }
    Value animatableData_;
};

template <class Value>
sys::View onAnimationCompleted(const sys::View& view, Value value, std::function<void()> completion) {
    return view.modifier(AnimationCompletionObserverModifier<Value>(value, std::move(completion)));
}

// A view's size sent up to its ancestors. Only the first size of a subtree counts: later ones
// are ignored.
struct KSizePreferenceKey {
    using Value = sys::CGSize;
    static Value defaultValue() { return {0, 0}; }
    static void reduce(Value&, const std::function<Value()>&) {}
};

// `onChange` gets the view's size whenever it changes.
sys::View readSize(const sys::View& view, std::function<void(sys::CGSize)> onChange);
// `callback` gets true when the pointer enters the view and false when it leaves.
sys::View whenHovered(const sys::View& view, std::function<void(bool)> callback);
// `callback` runs the first time the view is shown, never again for the same view; a view
// rebuilt with a new identity runs it again.
sys::View onAppearOnce(const sys::View& view, std::function<void()> callback);

struct OnAppearOnce {
    sys::State<bool> performed{false};
    std::function<void()> callback;
    sys::View body(sys::View content) const;
};

}  // namespace corvale
