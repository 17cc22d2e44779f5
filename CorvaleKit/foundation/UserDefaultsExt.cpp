/*
 * Adds one by reading the stored integer and writing it back.
 */
#include "CorvaleKit/foundation/UserDefaultsExt.h"

namespace corvale {

void increment(sys::UserDefaults& defaults, const std::string& key) {
    defaults.setInteger(defaults.integerForKey(key) + 1, key);
}

}  // namespace corvale
