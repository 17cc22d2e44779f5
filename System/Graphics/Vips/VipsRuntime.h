#pragma once

#include <string>

namespace sys::detail {

// Starts libvips once per process (thread-safe): no operation cache, since every picture is
// decoded once and some are read from rows that live only for one call, and the loaders
// libvips marks untrusted blocked, so no input ever reaches a general-purpose converter.
// False when libvips cannot start.
bool startVips();

// Whether libvips has an operation of this nickname ("heifload_source", "gifsave_target").
bool vipsHasOperation(const char* nickname);

// The first line of libvips' error buffer, and the buffer cleared.
std::string takeVipsError(const std::string& fallback);

}  // namespace sys::detail
