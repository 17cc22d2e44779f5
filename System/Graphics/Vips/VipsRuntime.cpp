#include "System/Graphics/Vips/VipsRuntime.h"

#include <mutex>

#include <vips/vips.h>

namespace sys::detail {

namespace {

// libvips reports every problem through its error buffer, which we turn into our errors;
// its warnings on standard error would only repeat them.
void dropWarning(const char*, GLogLevelFlags, const char*, gpointer) {}

}  // namespace

bool startVips() {
    static const bool started = [] {
        if (VIPS_INIT("corvale") != 0) return false;
        vips_cache_set_max(0);
        vips_block_untrusted_set(TRUE);
        g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, dropWarning, nullptr);
        return true;
    }();
    return started;
}

bool vipsHasOperation(const char* nickname) { return vips_type_find("VipsOperation", nickname) != 0; }

std::string takeVipsError(const std::string& fallback) {
    std::string text = vips_error_buffer();
    vips_error_clear();
    auto newline = text.find('\n');
    if (newline != std::string::npos) text.resize(newline);
    return text.empty() ? fallback : text;
}

}  // namespace sys::detail
