#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "System/Combine/AnyPublisher.h"
#include "System/Combine/NSKeyValueObservation.h"
#include "System/Combine/detail/SubscriberList.h"

namespace sys {

// What an observer of a key-value observable property is told: the values the options asked
// for (the initial call carries no old value).
template <class T>
struct NSKeyValueObservedChange {
    std::optional<T> newValue;
    std::optional<T> oldValue;
};

// A property other objects observe by key-value observation: observe() calls the handler on
// the thread that changes the value, after the change. Reading and writing are safe from
// any thread.
template <class T>
class KeyValueObservable {
public:
    explicit KeyValueObservable(T initial = T{}) : state_(std::make_shared<State>()) {
        state_->value = std::move(initial);
    }
    KeyValueObservable(const KeyValueObservable&) = delete;
    KeyValueObservable& operator=(const KeyValueObservable&) = delete;

    T get() const {
        std::lock_guard lock(state_->mutex);
        return state_->value;
    }
    operator T() const { return get(); }

    // Sets the value and tells the observers (also when it is equal to the old one, as the
    // platform does for a plain property).
    void set(T value) {
        T old;
        {
            std::lock_guard lock(state_->mutex);
            old = std::move(state_->value);
            state_->value = value;
        }
        state_->subscribers->send(value, old);
    }
    KeyValueObservable& operator=(T value) {
        set(std::move(value));
        return *this;
    }

    NSKeyValueObservation observe(unsigned options,
                                  std::function<void(const NSKeyValueObservedChange<T>&)> handler) const {
        auto make = [options](const T& value, const T* old) {
            NSKeyValueObservedChange<T> change;
            if (options & NSKeyValueObservingOptions::newValue) change.newValue = value;
            if (old && (options & NSKeyValueObservingOptions::oldValue)) change.oldValue = *old;
            return change;
        };
        if (options & NSKeyValueObservingOptions::initial) handler(make(get(), nullptr));
        return NSKeyValueObservation(
            state_->subscribers->add([make, handler](const T& value, const T& old) { handler(make(value, &old)); }));
    }

    // publisher(for:options:): the values as a publisher; with `initial` the current value
    // first.
    AnyPublisher<T> publisher(unsigned options = NSKeyValueObservingOptions::initial |
                                                 NSKeyValueObservingOptions::newValue) const {
        std::weak_ptr<State> weak = state_;
        return AnyPublisher<T>([weak, options](typename AnyPublisher<T>::Receive receive) {
            auto state = weak.lock();
            if (!state) return AnyCancellable();
            if (options & NSKeyValueObservingOptions::initial) {
                T current;
                {
                    std::lock_guard lock(state->mutex);
                    current = state->value;
                }
                receive(current);
            }
            return state->subscribers->add([receive](const T& value, const T&) { receive(value); });
        });
    }

private:
    struct State {
        std::mutex mutex;
        T value;
        std::shared_ptr<detail::SubscriberList<T, T>> subscribers = std::make_shared<detail::SubscriberList<T, T>>();
    };
    std::shared_ptr<State> state_;
};

}  // namespace sys
