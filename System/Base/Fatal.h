#pragma once

#include <string_view>

namespace sys {

// Stops the process for a programming error, with the message on standard error.
[[noreturn]] void fatal(std::string_view message);

}  // namespace sys
