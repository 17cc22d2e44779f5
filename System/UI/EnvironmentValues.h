/*
 * Holds the environment as fixed built-in fields plus a map of custom values. Each key type has
 * its own address as its map key. Each value is stored type-erased behind a shared pointer, with a
 * comparer made at set() time, so equality works without knowing the type. get() returns the key's
 * default until set() has stored a value.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "System/UI/Color.h"
#include "System/UI/Font.h"
#include "System/UI/Styles.h"

namespace sys {

// A custom environment value: a type with `using Value = ...;` and
// `static Value defaultValue();`.
template <class Key>
concept EnvironmentKey = requires {
    typename Key::Value;
    { Key::defaultValue() } -> std::convertible_to<typename Key::Value>;
};

// What a view finds around it: set by its ancestors (modifiers such as font(), disabled(),
// controlSize()) and by the host (colour scheme, display scale). A value.
struct EnvironmentValues {
    ColorScheme colorScheme = ColorScheme::light;
    bool isEnabled = true;
    ControlSize controlSize = ControlSize::regular;
    std::optional<Font> font;
    std::optional<Color> foregroundColor;
    std::optional<Color> tint;
    std::optional<int> lineLimit;
    TextAlignment multilineTextAlignment = TextAlignment::leading;
    LayoutDirection layoutDirection = LayoutDirection::leftToRight;
    ButtonStyle buttonStyle = ButtonStyle::automatic;
    ProgressViewStyle progressViewStyle = ProgressViewStyle::automatic;
    CGFloat displayScale = 1;

    template <EnvironmentKey Key>
    typename Key::Value get() const {
        auto found = custom_.find(keyOf<Key>());
        if (found == custom_.end()) return Key::defaultValue();
        // The cast back is sound only because set() for the same Key stored a Key::Value under
        // this address.
        return *static_cast<const typename Key::Value*>(found->second.value.get());
    }
    template <EnvironmentKey Key>
    void set(typename Key::Value value) {
        using V = typename Key::Value;
        // Setting again replaces the entry. Types without == compare by pointer, so two values set
        // separately are never equal, while copies of one EnvironmentValues share the pointer and
        // compare equal.
        custom_[keyOf<Key>()] = Custom{std::make_shared<V>(std::move(value)), [](const void* a, const void* b) {
                                           if constexpr (std::equality_comparable<V>) {
                                               return *static_cast<const V*>(a) == *static_cast<const V*>(b);
                                           } else {
                                               return a == b;
                                           }
                                       }};
    }

    bool operator==(const EnvironmentValues& other) const;

private:
    struct Custom {
        std::shared_ptr<const void> value;
        bool (*equal)(const void*, const void*) = nullptr;
    };
    template <class Key>
    static const void* keyOf() {
        // A function-local static in each instantiation gives each Key type its own address; the
        // char's value is never read.
        static const char key = 0;
        return &key;
    }
    std::map<const void*, Custom> custom_;
};

}  // namespace sys
