#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "System/Combine/AnyCancellable.h"
#include "System/Dispatch/DispatchQueue.h"

namespace sys {

template <class T>
class Published;

// A publisher of values of type T that never fails, type-erased: what a subscriber gets is
// the same whichever publisher stands behind it. Values arrive on the thread that sends them
// unless an operator moves them (receiveOn). Operators return new publishers; nothing happens
// until something subscribes (sink, assign).
template <class T>
class AnyPublisher {
public:
    using Output = T;
    using Receive = std::function<void(const T&)>;
    using Subscribe = std::function<AnyCancellable(Receive)>;

    explicit AnyPublisher(Subscribe subscribe) : subscribe_(std::move(subscribe)) {}

    // Calls `receiveValue` with every value until the returned handle is cancelled or dropped.
    AnyCancellable sink(Receive receiveValue) const { return subscribe_(std::move(receiveValue)); }

    // assign(to:on:): writes every value into `object`'s member; the subscription keeps the
    // object alive, as the platform's does.
    template <class Root>
    AnyCancellable assign(T Root::*member, std::shared_ptr<Root> object) const {
        return sink([member, object](const T& value) { (*object).*member = value; });
    }
    template <class Root>
    AnyCancellable assign(Published<T> Root::*member, std::shared_ptr<Root> object) const {
        return sink([member, object](const T& value) { ((*object).*member).set(value); });
    }
    // assign(to: &$property): republishes every value through a published property; the
    // subscription lasts as long as that property.
    void assign(Published<T>& property) const;

    template <class F>
    AnyPublisher<std::decay_t<std::invoke_result_t<F&, const T&>>> map(F transform) const {
        using U = std::decay_t<std::invoke_result_t<F&, const T&>>;
        auto upstream = subscribe_;
        return AnyPublisher<U>([upstream, transform](typename AnyPublisher<U>::Receive receive) {
            return upstream([transform, receive](const T& value) { receive(transform(value)); });
        });
    }

    AnyPublisher filter(std::function<bool(const T&)> isIncluded) const {
        auto upstream = subscribe_;
        return AnyPublisher([upstream, isIncluded](Receive receive) {
            return upstream([isIncluded, receive](const T& value) {
                if (isIncluded(value)) receive(value);
            });
        });
    }

    // Leaves out a value equal to the one before it.
    AnyPublisher removeDuplicates() const {
        auto upstream = subscribe_;
        return AnyPublisher([upstream](Receive receive) {
            auto last = std::make_shared<std::pair<std::mutex, std::optional<T>>>();
            return upstream([last, receive](const T& value) {
                {
                    std::lock_guard lock(last->first);
                    if (last->second && *last->second == value) return;
                    last->second = value;
                }
                receive(value);
            });
        });
    }

    AnyPublisher dropFirst(int count = 1) const {
        auto upstream = subscribe_;
        return AnyPublisher([upstream, count](Receive receive) {
            auto seen = std::make_shared<std::atomic<int>>(0);
            return upstream([seen, count, receive](const T& value) {
                if (seen->fetch_add(1) >= count) receive(value);
            });
        });
    }

    // receive(on:): each value is delivered by a block on `queue`, in the order sent (for a
    // serial queue or the main one). Nothing is delivered after the subscription ends.
    AnyPublisher receiveOn(DispatchQueue queue) const {
        auto upstream = subscribe_;
        return AnyPublisher([upstream, queue](Receive receive) {
            auto alive = std::make_shared<std::atomic<bool>>(true);
            auto inner = upstream([alive, queue, receive](const T& value) {
                queue.async([alive, receive, value] {
                    if (alive->load()) receive(value);
                });
            });
            return AnyCancellable([alive, inner]() mutable {
                alive->store(false);
                inner.cancel();
            });
        });
    }

    AnyPublisher eraseToAnyPublisher() const { return *this; }

private:
    Subscribe subscribe_;
};

}  // namespace sys

#include "System/Combine/Published.h"

namespace sys {

template <class T>
void AnyPublisher<T>::assign(Published<T>& property) const {
    property.keep(sink([&property](const T& value) { property.set(value); }));
}

}  // namespace sys
