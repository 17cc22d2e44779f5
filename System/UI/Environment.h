/*
 * An Environment keeps a reader for one environment value and caches what it read. bind()
 * refreshes the cache from the owning element's environment, and reads before any bind fall back
 * to a default EnvironmentValues.
 */
#pragma once

#include <functional>
#include <optional>

#include "System/UI/EnvironmentValues.h"
#include "System/UI/detail/DynamicProperty.h"
#include "System/UI/detail/Element.h"

namespace sys {

// A value of the view's environment, read at each evaluation:
// `Environment<ColorScheme> colorScheme{&EnvironmentValues::colorScheme};` or, for a custom
// key, `Environment<bool> isPreview{EnvironmentKeyTag<IsPreviewKey>{}};`.
template <class Key>
struct EnvironmentKeyTag {};

template <class T>
class Environment : public detail::DynamicProperty {
public:
    explicit Environment(T EnvironmentValues::*member)
        : read_([member](const EnvironmentValues& values) { return values.*member; }) {}
    template <EnvironmentKey Key>
    explicit Environment(EnvironmentKeyTag<Key>)
        : read_([](const EnvironmentValues& values) { return values.template get<Key>(); }) {}

    const T& get() const { return value(); }
    operator const T&() const { return value(); }
    const T& operator*() const { return value(); }
    const T* operator->() const { return &value(); }

    // Each bind replaces the cached value, so a read after the owner is evaluated again sees the
    // owner's current environment.
    void bind(detail::PropertySlot&, detail::Element& owner) override { value_ = read_(owner.env()); }

private:
    const T& value() const {
        // Before any bind the value comes from a default EnvironmentValues, so a custom key yields
        // its defaultValue().
        if (!value_) value_ = read_(EnvironmentValues{});
        return *value_;
    }

    std::function<T(const EnvironmentValues&)> read_;
    mutable std::optional<T> value_;
};

}  // namespace sys
