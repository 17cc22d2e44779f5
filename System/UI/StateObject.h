#pragma once

#include <functional>
#include <memory>

#include "System/Combine/AnyCancellable.h"
#include "System/Combine/Published.h"
#include "System/UI/Binding.h"
#include "System/UI/detail/DynamicProperty.h"
#include "System/UI/detail/Element.h"

namespace sys {

namespace detail {

// An observed object and the subscription that has the owner evaluated again at its change.
template <class T>
struct ObservationSlot {
    std::shared_ptr<T> object;
    AnyCancellable subscription;

    void observe(std::shared_ptr<T> next, Element& owner) {
        if (next == object) return;
        object = std::move(next);
        subscription = AnyCancellable();
        if (!object) return;
        std::weak_ptr<ElementHandle> handle = owner.handle;
        subscription = object->objectWillChange().sink([handle] { invalidate(handle); });
    }
};

// A binding through a published property of an object.
template <class T, class V>
Binding<V> publishedBinding(std::shared_ptr<T> object, Published<V> T::*field) {
    return Binding<V>([object, field] { return ((*object).*field).get(); },
                      [object, field](V value) { ((*object).*field).set(std::move(value)); });
}

}  // namespace detail

// An observable object a view owns: made once, from the initial value's expression, when the
// view first takes its place, and kept there across evaluations; its changes have the view
// evaluated again.
template <class T>
class StateObject : public detail::DynamicProperty {
public:
    StateObject() : make_([] { return std::make_shared<T>(); }) {}
    explicit StateObject(std::function<std::shared_ptr<T>()> make) : make_(std::move(make)) {}

    T& operator*() const { return *object(); }
    T* operator->() const { return object().get(); }
    const std::shared_ptr<T>& get() const { return object(); }

    template <class V>
    Binding<V> binding(Published<V> T::*field) const {
        return detail::publishedBinding(object(), field);
    }

    void bind(detail::PropertySlot& slot, detail::Element& owner) override {
        if (!slot.storage) {
            auto observation = std::make_shared<detail::ObservationSlot<T>>();
            observation->observe(object_ ? object_ : make_(), owner);
            slot.storage = observation;
        }
        object_ = std::static_pointer_cast<detail::ObservationSlot<T>>(slot.storage)->object;
    }

private:
    const std::shared_ptr<T>& object() const {
        // Read outside an evaluation (before the view has a place): made now, and kept as the
        // place's object when the view takes its place.
        if (!object_) object_ = make_();
        return object_;
    }

    std::function<std::shared_ptr<T>()> make_;
    mutable std::shared_ptr<T> object_;
};

// An observable object a view is given: its changes have the view evaluated again.
template <class T>
class ObservedObject : public detail::DynamicProperty {
public:
    ObservedObject(std::shared_ptr<T> object) : object_(std::move(object)) {}

    T& operator*() const { return *object_; }
    T* operator->() const { return object_.get(); }
    const std::shared_ptr<T>& get() const { return object_; }

    template <class V>
    Binding<V> binding(Published<V> T::*field) const {
        return detail::publishedBinding(object_, field);
    }

    void bind(detail::PropertySlot& slot, detail::Element& owner) override {
        if (!slot.storage) slot.storage = std::make_shared<detail::ObservationSlot<T>>();
        std::static_pointer_cast<detail::ObservationSlot<T>>(slot.storage)->observe(object_, owner);
    }

private:
    std::shared_ptr<T> object_;
};

}  // namespace sys
