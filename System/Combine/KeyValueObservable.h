#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "System/Combine/AnyPublisher.h"
#include "System/Combine/NSKeyValueObservation.h"
#include "System/Combine/detail/SubscriberList.h"

namespace sys {

// A property others observe by key-value observation (the updater's canCheckForUpdates):
// with the initial option an observer gets its value at once, with the new option every
// change after, on the thread that made it. Setting the value it already has reports
// nothing. Reading and writing are safe from any thread.
template <class T>
class KeyValueObservable {
public:
    using Handler = std::function<void(const T&)>;

    explicit KeyValueObservable(T value = T()) : state_(std::make_shared<State>()) { state_->value = std::move(value); }
    KeyValueObservable(const KeyValueObservable&) = delete;
    KeyValueObservable& operator=(const KeyValueObservable&) = delete;

    T value() const {
        std::lock_guard lock(state_->mutex);
        return state_->value;
    }
    operator T() const { return value(); }

    void set(T value) {
        {
            std::lock_guard lock(state_->mutex);
            if (state_->value == value) return;
            state_->value = value;
        }
        state_->subscribers->send(value);
    }

    // Starts an observation; it lasts as long as the returned object.
    [[nodiscard]] std::shared_ptr<NSKeyValueObservation> observe(unsigned options, Handler handler) const {
        AnyCancellable subscription;
        if (options & NSKeyValueObservingOptions::new_) subscription = state_->subscribers->add(handler);
        auto observation = std::make_shared<NSKeyValueObservation>([subscription]() mutable { subscription.cancel(); });
        if (options & NSKeyValueObservingOptions::initial) handler(value());
        return observation;
    }

    // publisher(for:options:): the values as a publisher; with `initial` the current value
    // first.
    AnyPublisher<T> publisher(unsigned options = NSKeyValueObservingOptions::initial | NSKeyValueObservingOptions::new_) const {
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
            return (options & NSKeyValueObservingOptions::new_) ? state->subscribers->add(std::move(receive)) : AnyCancellable();
        });
    }

private:
    struct State {
        std::mutex mutex;
        T value;
        std::shared_ptr<detail::SubscriberList<T>> subscribers = std::make_shared<detail::SubscriberList<T>>();
    };
    std::shared_ptr<State> state_;
};

}  // namespace sys
