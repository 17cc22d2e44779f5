/*
 * Forwards each sent value to one shared subscriber list: send() calls every current subscriber on
 * the caller's thread, and sink() and the erased publisher both add to that list.
 */
#pragma once

#include <memory>

#include "System/Combine/AnyPublisher.h"
#include "System/Combine/detail/SubscriberList.h"

namespace sys {

// A publisher that hands each sent value to the subscribers present at that moment.
template <class T>
class PassthroughSubject {
public:
    PassthroughSubject() : subscribers_(std::make_shared<detail::SubscriberList<T>>()) {}

    void send(const T& value) const { subscribers_->send(value); }
    AnyCancellable sink(typename AnyPublisher<T>::Receive receive) const { return subscribers_->add(std::move(receive)); }

    AnyPublisher<T> eraseToAnyPublisher() const {
        // Weak, so the erased publisher never keeps the list alive; once the subject is gone,
        // subscribing through it returns a default AnyCancellable.
        std::weak_ptr<detail::SubscriberList<T>> weak = subscribers_;
        return AnyPublisher<T>([weak](typename AnyPublisher<T>::Receive receive) {
            auto list = weak.lock();
            return list ? list->add(std::move(receive)) : AnyCancellable();
        });
    }

private:
    std::shared_ptr<detail::SubscriberList<T>> subscribers_;
};

}  // namespace sys
