#pragma once

#include <string>

namespace sys::detail {

// Starts libvips once per process (thread-safe) with a small operation cache and with the
// loaders libvips marks untrusted blocked, so no input ever reaches a general-purpose
// converter. Every use of libvips calls this first.
void ensureVips();

// Whether libvips has an operation of this nickname ("heifload_buffer", "gifsave_buffer").
bool vipsHasOperation(const char* nickname);

// The first line of libvips' error buffer, and the buffer cleared.
std::string takeVipsError(const std::string& fallback);

}  // namespace sys::detail
