#pragma once

#include <functional>
#include <memory>

#include "CorvaleKit/interface/OptionalWrapper.h"
#include "System/UI/StateObject.h"

namespace corvale {

// As OptionalObservedObject, but the wrapper belongs to the view's place: the initial object's
// expression is evaluated once per place, when the view first takes it, and the wrapper lives
// as long as the place.
template <class T>
class OptionalStateObject {
public:
    struct Wrapper {
        std::shared_ptr<OptionalWrapper<T>> objectWrapper;
        template <class M>
        auto operator[](M T::*keyPath) const {
            return detail::optionalBinding(objectWrapper, keyPath);
        }
    };

    // `wrappedValue` is the deferred initial object.
    explicit OptionalStateObject(std::function<std::shared_ptr<T>()> wrappedValue = [] { return std::shared_ptr<T>(); })
        : objectWrapper_([wrappedValue = std::move(wrappedValue)] {
              return std::make_shared<OptionalWrapper<T>>(wrappedValue());
          }) {}

    std::shared_ptr<T> wrappedValue() const { return objectWrapper_.get()->optionalObject(); }
    void setWrappedValue(std::shared_ptr<T> value) const { objectWrapper_.get()->setOptionalObject(std::move(value)); }
    Wrapper projectedValue() const { return Wrapper{objectWrapper_.get()}; }

private:
    sys::StateObject<OptionalWrapper<T>> objectWrapper_;
};

}  // namespace corvale
