#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "System/Combine/AnyCancellable.h"
#include "System/Combine/ObservableObject.h"
#include "System/Combine/detail/SubscriberList.h"

namespace sys {

template <class T>
class AnyPublisher;

// A published property of an observable object. A change, in this order: the owner's
// objectWillChange() fires, the property's publisher delivers the new value, then the
// property holds it; all on the thread that sets it. Neither copied nor moved: observers hold
// its address through its owner.
template <class T>
class Published {
public:
    explicit Published(T initial = T{}) : Published(nullptr, std::move(initial)) {}
    Published(const ObservableObject* owner, T initial)
        : owner_(owner), value_(std::move(initial)), subscribers_(std::make_shared<detail::SubscriberList<T>>()) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return value_; }
    operator const T&() const { return value_; }
    const T* operator->() const { return &value_; }
    const T& operator*() const { return value_; }

    void set(T value) {
        if (owner_) owner_->objectWillChange().send();
        subscribers_->send(value);
        value_ = std::move(value);
    }
    Published& operator=(T value) {
        set(std::move(value));
        return *this;
    }

    // The projected publisher ($property): the current value at once, then each new value as
    // it is about to be stored.
    AnyPublisher<T> publisher() const;

    // Keeps a subscription for the property's life (assign(to:)).
    void keep(AnyCancellable subscription) {
        std::lock_guard lock(keptMutex_);
        kept_.push_back(std::move(subscription));
    }

private:
    const ObservableObject* owner_;
    T value_;
    std::shared_ptr<detail::SubscriberList<T>> subscribers_;
    std::mutex keptMutex_;
    std::vector<AnyCancellable> kept_;
};

}  // namespace sys

#include "System/Combine/AnyPublisher.h"

namespace sys {

template <class T>
AnyPublisher<T> Published<T>::publisher() const {
    std::weak_ptr<detail::SubscriberList<T>> weak = subscribers_;
    const Published* self = this;
    return AnyPublisher<T>([weak, self](typename AnyPublisher<T>::Receive receive) {
        auto list = weak.lock();
        if (!list) return AnyCancellable();
        receive(self->value_);
        return list->add(std::move(receive));
    });
}

}  // namespace sys
