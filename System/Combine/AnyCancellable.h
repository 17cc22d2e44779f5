#pragma once

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace sys {

// A subscription's handle: the subscription ends when cancel() is called or when the last copy
// of the handle goes away. Copies share one subscription, as the platform's class does.
class AnyCancellable {
public:
    AnyCancellable() = default;
    explicit AnyCancellable(std::function<void()> cancel);

    // Ends the subscription; later calls do nothing. Safe from any thread.
    void cancel();
    // True while the handle refers to a subscription not cancelled yet.
    bool isActive() const;

    // Keeps the handle in a collection, as subscriptions held for an object's life are.
    void store(std::vector<AnyCancellable>& collection) const { collection.push_back(*this); }
    void store(std::set<AnyCancellable>& collection) const { collection.insert(*this); }

    bool operator<(const AnyCancellable& other) const { return state_ < other.state_; }
    bool operator==(const AnyCancellable& other) const { return state_ == other.state_; }

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace sys
