#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "System/Combine/AnyPublisher.h"
#include "System/Combine/Published.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/UI/Binding.h"

namespace corvale {

// binding.onChange(_:): a binding that reads `binding` and, on a write, stores the value
// through it first and then calls `handler` with the value. T comes from the binding alone, so
// a caller hands over a plain lambda without naming T.
template <class T>
sys::Binding<T> onChange(const sys::Binding<T>& binding, std::function<void(const std::type_identity_t<T>&)> handler) {
    return sys::Binding<T>([binding] { return binding.get(); },
                           [binding, handler = std::move(handler)](T value) {
                               binding.set(value);
                               handler(value);
                           });
}

// binding.toUnwrapped(defaultValue:): reads the value, or `defaultValue` when there is none;
// a write stores the value as present. The default converts to T ("text" for a string).
template <class T>
sys::Binding<T> toUnwrapped(const sys::Binding<std::optional<T>>& binding, std::type_identity_t<T> defaultValue) {
    return sys::Binding<T>([binding, defaultValue] { return binding.get().value_or(defaultValue); },
                           [binding](T value) { binding.set(std::optional<T>(std::move(value))); });
}

// $property.didSet: the property's publisher delivered on the main queue, so a subscriber
// runs on the main thread after the property holds the value, never on the thread that set it.
template <class T>
sys::AnyPublisher<T> didSet(const sys::Published<T>& property) {
    return property.publisher().receiveOn(sys::DispatchQueue::main()).eraseToAnyPublisher();
}

}  // namespace corvale
