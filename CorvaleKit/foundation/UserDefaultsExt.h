#pragma once

#include "System/Foundation/UserDefaults.h"

#include <string>

namespace corvale {

// Adds one to the integer stored under the key in this store (0 when absent).
void increment(sys::UserDefaults& defaults, const std::string& key);

}  // namespace corvale
