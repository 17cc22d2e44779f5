/*
 * Holds a current value under a mutex beside a shared list of subscribers: send() stores the value
 * and then forwards it, and each new subscriber first receives the stored value, then joins the
 * list.
 */
#pragma once

#include <memory>
#include <mutex>

#include "System/Combine/AnyPublisher.h"
#include "System/Combine/detail/SubscriberList.h"

namespace sys {

// A publisher with a current value: a new subscriber gets it at once, then every value sent.
template <class T>
class CurrentValueSubject {
public:
    explicit CurrentValueSubject(T value) : state_(std::make_shared<State>()) { state_->value = std::move(value); }

    T value() const {
        std::lock_guard lock(state_->mutex);
        return state_->value;
    }
    void send(const T& value) const {
        {
            std::lock_guard lock(state_->mutex);
            state_->value = value;
        }
        // Forwarded after the lock is released, so a subscriber may call value() or send() without
        // deadlocking.
        state_->subscribers->send(value);
    }

    AnyCancellable sink(typename AnyPublisher<T>::Receive receive) const { return eraseToAnyPublisher().sink(std::move(receive)); }

    AnyPublisher<T> eraseToAnyPublisher() const {
        // Held weakly: an erased publisher does not keep the subject alive, and subscribing after
        // the subject is gone returns an empty handle.
        std::weak_ptr<State> weak = state_;
        return AnyPublisher<T>([weak](typename AnyPublisher<T>::Receive receive) {
            auto state = weak.lock();
            if (!state) return AnyCancellable();
            receive(T(state->valueCopy()));
            return state->subscribers->add(std::move(receive));
        });
    }

private:
    struct State {
        std::mutex mutex;
        T value;
        std::shared_ptr<detail::SubscriberList<T>> subscribers = std::make_shared<detail::SubscriberList<T>>();
        T valueCopy() {
            std::lock_guard lock(mutex);
            return value;
        }
    };
    std::shared_ptr<State> state_;
};

}  // namespace sys
