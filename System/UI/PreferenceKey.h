#pragma once

#include <concepts>
#include <functional>

namespace sys {

// A preference: a value views send up to their ancestors (View::preference<Key>(value)),
// combined with reduce() where several are sent, read with onPreferenceChange<Key>().
template <class Key>
concept PreferenceKey = requires(typename Key::Value& value) {
    { Key::defaultValue() } -> std::convertible_to<typename Key::Value>;
    Key::reduce(value, std::function<typename Key::Value()>());
};

}  // namespace sys
