#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "System/Combine/AnyCancellable.h"
#include "System/Combine/ObservableObject.h"
#include "System/Combine/Published.h"
#include "System/UI/Binding.h"
#include "System/UI/StateObject.h"

namespace corvale {

// An observable object that may be absent, as an observable object itself: it announces its
// own change when the held object is swapped or removed, and forwards every change the held
// object announces, so a view watching the wrapper follows whatever it holds.
template <class T>
class OptionalWrapper : public sys::ObservableObject {
public:
    explicit OptionalWrapper(std::shared_ptr<T> optionalObject) : optionalObject_(optionalObject) {
        subscribe(optionalObject);
    }

    const std::shared_ptr<T>& optionalObject() const { return optionalObject_; }
    // The will-change announcement goes out before the new object is stored.
    void setOptionalObject(std::shared_ptr<T> object) {
        subscribe(object);
        optionalObject_ = std::move(object);
    }

private:
    void subscribe(const std::shared_ptr<T>& object) {
        objectWillChange().send();
        if (!object) {
            cancellable_.reset();
            return;
        }
        // The subscription is the wrapper's own: it ends with the wrapper, so the handler never
        // outlives what it forwards to.
        cancellable_ = object->objectWillChange().sink([this] { objectWillChange().send(); });
    }

    std::optional<sys::AnyCancellable> cancellable_;
    std::shared_ptr<T> optionalObject_;
};

namespace detail {

// What a property holds: a published property its value, a plain one itself.
template <class M>
struct PropertyValue {
    using Type = M;
    static constexpr bool published = false;
};
template <class V>
struct PropertyValue<sys::Published<V>> {
    using Type = V;
    static constexpr bool published = true;
};

// Reads and writes a property of the held object; an absent value is never written.
template <class T, class M>
auto optionalBinding(std::shared_ptr<OptionalWrapper<T>> wrapper, M T::*keyPath) {
    using U = typename PropertyValue<M>::Type;
    return sys::Binding<std::optional<U>>(
        [wrapper, keyPath]() -> std::optional<U> {
            auto object = wrapper->optionalObject();
            if (!object) return std::nullopt;
            if constexpr (PropertyValue<M>::published) return ((*object).*keyPath).get();
            else return (*object).*keyPath;
        },
        [wrapper, keyPath](std::optional<U> value) {
            auto object = wrapper->optionalObject();
            if (!value || !object) return;
            if constexpr (PropertyValue<M>::published) ((*object).*keyPath).set(std::move(*value));
            else (*object).*keyPath = std::move(*value);
        });
}

}  // namespace detail

}  // namespace corvale
