#include "CorvaleKit/foundation/KitDefaults.h"

namespace corvale {

// Function-local statics: each key is made, and registers its default, once, by whichever
// thread comes first.
#define CORVALE_KIT_KEY(type, name, ...)                           \
    const sys::DefaultsKey<type>& KitDefaults::name() {             \
        static const sys::DefaultsKey<type> key(#name __VA_OPT__(,) __VA_ARGS__); \
        return key;                                                 \
    }

CORVALE_KIT_KEY(std::int64_t, corvale_startup, 0)
CORVALE_KIT_KEY(bool, corvale_rated, false)
CORVALE_KIT_KEY(std::optional<sys::Date>, corvale_rated_request_date)
CORVALE_KIT_KEY(bool, color_scheme_light, false)
CORVALE_KIT_KEY(std::optional<sys::URL>, debug_test_dir)
CORVALE_KIT_KEY(bool, sys_dev_tester, false)
CORVALE_KIT_KEY(std::int64_t, sys_easy_reuse_count, 0)
CORVALE_KIT_KEY(bool, sys_dev_kit_active, false)

#undef CORVALE_KIT_KEY

}  // namespace corvale
