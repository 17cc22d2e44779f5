#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "System/Updater/NSKeyValueObservation.h"

namespace sys {

// A property that others observe: with the initial option they get its value at once, with
// the new option every change after, on the thread that made it. Setting the value it
// already has reports nothing. Used on one thread (the updater's is the main thread).
template <class T>
class KeyValueObservable {
public:
    using Handler = std::function<void(const T&)>;

    explicit KeyValueObservable(T value = T()) : state_(std::make_shared<State>(std::move(value))) {}

    const T& value() const { return state_->value; }
    operator const T&() const { return state_->value; }

    void set(T value) {
        if (value == state_->value) return;
        state_->value = std::move(value);
        // A handler may end observations, its own too: each is looked up again before it runs.
        const T current = state_->value;
        std::vector<std::uint64_t> tokens;
        for (const auto& entry : state_->handlers) tokens.push_back(entry.first);
        for (auto token : tokens) {
            auto found = state_->handlers.find(token);
            if (found == state_->handlers.end()) continue;
            Handler handler = found->second;
            handler(current);
        }
    }

    // Starts an observation; it lasts as long as the returned object.
    [[nodiscard]] std::shared_ptr<NSKeyValueObservation> observe(unsigned options, Handler handler) {
        const auto token = state_->nextToken++;
        if (options & NSKeyValueObservingOptions::new_) state_->handlers.emplace(token, handler);
        std::weak_ptr<State> weak = state_;
        auto observation = std::make_shared<NSKeyValueObservation>([weak, token] {
            if (auto state = weak.lock()) state->handlers.erase(token);
        });
        if (options & NSKeyValueObservingOptions::initial) handler(state_->value);
        return observation;
    }

private:
    struct State {
        explicit State(T initial) : value(std::move(initial)) {}
        T value;
        std::map<std::uint64_t, Handler> handlers;
        std::uint64_t nextToken = 0;
    };
    std::shared_ptr<State> state_;
};

}  // namespace sys
