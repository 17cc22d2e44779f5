#pragma once

#include <concepts>
#include <memory>
#include <utility>

#include "System/UI/Binding.h"
#include "System/UI/detail/DynamicProperty.h"
#include "System/UI/detail/Element.h"

namespace sys {

// A view's own value. Its storage belongs to the view's place in the tree: created once with
// the initial value, kept across every evaluation of body while the view stays there. Writing
// it (on the main thread) has the view evaluated again at the next turn of the main loop;
// writing an equal value changes nothing. Copies (in closures) reach the same storage.
template <class T>
class State : public detail::DynamicProperty {
public:
    State() : box_(std::make_shared<Box>(T{})) {}
    State(T initial) : box_(std::make_shared<Box>(std::move(initial))) {}

    const T& get() const { return box_->value; }
    operator const T&() const { return box_->value; }
    const T& operator*() const { return box_->value; }
    const T* operator->() const { return &box_->value; }

    void set(T value) const {
        if constexpr (std::equality_comparable<T>) {
            if (box_->value == value) return;
        }
        box_->value = std::move(value);
        detail::invalidate(box_->owner);
    }
    const State& operator=(T value) const {
        set(std::move(value));
        return *this;
    }

    // $state: a binding that reads and writes this state.
    Binding<T> binding() const {
        auto box = box_;
        return Binding<T>([box] { return box->value; },
                          [box](T value) {
                              if constexpr (std::equality_comparable<T>) {
                                  if (box->value == value) return;
                              }
                              box->value = std::move(value);
                              detail::invalidate(box->owner);
                          });
    }

    void bind(detail::PropertySlot& slot, detail::Element& owner) override {
        if (!slot.storage) {
            box_->owner = owner.handle;
            slot.storage = box_;
        } else {
            box_ = std::static_pointer_cast<Box>(slot.storage);
        }
    }

private:
    struct Box {
        explicit Box(T v) : value(std::move(v)) {}
        T value;
        std::weak_ptr<detail::ElementHandle> owner;
    };
    std::shared_ptr<Box> box_;
};

// Focus of the text fields it is bound to with focused(): true (or a value) while one of
// them has the keyboard focus; setting it moves the focus.
template <class T>
class FocusState : public State<T> {
public:
    FocusState() : State<T>(T{}) {}
};

}  // namespace sys
