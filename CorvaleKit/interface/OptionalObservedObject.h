#pragma once

#include <memory>

#include "CorvaleKit/interface/OptionalWrapper.h"
#include "System/UI/StateObject.h"

namespace corvale {

// A view's property observing an object that may be absent: the view is evaluated again when
// the held object changes, and when it is set, swapped or removed. Each initialisation makes
// a new wrapper.
template <class T>
class OptionalObservedObject {
public:
    // $property: bindings to the held object's properties, absent while none is held.
    struct Wrapper {
        std::shared_ptr<OptionalWrapper<T>> optionalWrapper;
        template <class M>
        auto operator[](M T::*keyPath) const {
            return detail::optionalBinding(optionalWrapper, keyPath);
        }
    };

    OptionalObservedObject(std::shared_ptr<T> wrappedValue = nullptr)
        : objectWrapper_(std::make_shared<OptionalWrapper<T>>(std::move(wrappedValue))) {}

    std::shared_ptr<T> wrappedValue() const { return objectWrapper_.get()->optionalObject(); }
    // Stores into the wrapper: the property itself does not change, so a view's const body may
    // set it.
    void setWrappedValue(std::shared_ptr<T> value) const { objectWrapper_.get()->setOptionalObject(std::move(value)); }
    Wrapper projectedValue() const { return Wrapper{objectWrapper_.get()}; }

private:
    sys::ObservedObject<OptionalWrapper<T>> objectWrapper_;
};

}  // namespace corvale
