#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "System/Foundation/TypedDefaults.h"
#include "System/Foundation/UserDefaults.h"
#include "System/UI/Binding.h"
#include "System/UI/detail/DynamicProperty.h"
#include "System/UI/detail/Element.h"

namespace sys {

// A value kept in user defaults under a key, read as a view's property: it answers the stored
// value when it has the property's type, else the default, and the view is evaluated again
// when the stored value changes, whoever changed it (this process, or another one whose write
// a later read picked up). Writing stores it.
template <class T>
class AppStorage : public detail::DynamicProperty {
public:
    // `store` null: the standard user defaults.
    AppStorage(T defaultValue, std::string key, UserDefaults* store = nullptr)
        : default_(std::move(defaultValue)), key_(std::move(key)), store_(store) {}

    T get() const { return read(suite(), key_, default_); }
    operator T() const { return get(); }
    void set(const T& value) const { suite().setObject(DefaultsValue<T>::toPropertyList(value), key_); }

    // $value: reads and writes the stored value.
    Binding<T> binding() const {
        UserDefaults* store = &suite();
        auto key = key_;
        auto fallback = default_;
        return Binding<T>([store, key, fallback] { return read(*store, key, fallback); },
                          [store, key](T value) { store->setObject(DefaultsValue<T>::toPropertyList(value), key); });
    }

    void bind(detail::PropertySlot& slot, detail::Element& owner) override {
        if (!slot.storage) slot.storage = std::make_shared<Observation>(suite(), key_, default_, owner.handle);
    }

private:
    static T read(UserDefaults& store, const std::string& key, const T& fallback) {
        auto stored = store.objectForKey(key);
        if (!stored) return fallback;
        return DefaultsValue<T>::fromPropertyList(*stored).value_or(fallback);
    }

    // Watches the store for the view's place; only a change of this key's value has the view
    // evaluated again.
    class Observation {
    public:
        Observation(UserDefaults& store, std::string key, T fallback, std::weak_ptr<detail::ElementHandle> owner)
            : store_(store), shared_(std::make_shared<Shared>()) {
            shared_->last = read(store, key, fallback);
            auto shared = shared_;
            UserDefaults* watched = &store;
            token_ = store.addObserver([shared, watched, key, fallback, owner] {
                T now = read(*watched, key, fallback);
                {
                    std::lock_guard lock(shared->mutex);
                    if (shared->last == now) return;
                    shared->last = std::move(now);
                }
                detail::invalidate(owner);
            });
        }
        ~Observation() { store_.removeObserver(token_); }
        Observation(const Observation&) = delete;
        Observation& operator=(const Observation&) = delete;

    private:
        struct Shared {
            std::mutex mutex;
            std::optional<T> last;
        };
        UserDefaults& store_;
        std::shared_ptr<Shared> shared_;
        std::uint64_t token_ = 0;
    };

    UserDefaults& suite() const { return store_ ? *store_ : UserDefaults::standard(); }

    T default_;
    std::string key_;
    UserDefaults* store_;
};

}  // namespace sys
