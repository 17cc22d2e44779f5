#pragma once

#include <cstdint>
#include <optional>

#include "System/Foundation/Date.h"
#include "System/Foundation/TypedDefaults.h"
#include "System/Foundation/URL.h"

namespace corvale {

// The kit's typed keys of the standard user defaults. Each key object is made at its first
// use, which registers its default (the two optional keys register none). Member names are
// the key names.
struct KitDefaults {
    KitDefaults() = delete;

    // Launches of this process kind; raised by one at every launch registration.
    static const sys::DefaultsKey<std::int64_t>& corvale_startup();
    // The user took the rating prompt's first button.
    static const sys::DefaultsKey<bool>& corvale_rated();
    static const sys::DefaultsKey<std::optional<sys::Date>>& corvale_rated_request_date();
    // The light side of the kit's light/dark colour pairs and of its alerts.
    static const sys::DefaultsKey<bool>& color_scheme_light();
    static const sys::DefaultsKey<std::optional<sys::URL>>& debug_test_dir();
    static const sys::DefaultsKey<bool>& sys_dev_tester();
    static const sys::DefaultsKey<std::int64_t>& sys_easy_reuse_count();
    static const sys::DefaultsKey<bool>& sys_dev_kit_active();
};

}  // namespace corvale
