#include "System/Graphics/detail/VipsRuntime.h"

#include <mutex>

#include <vips/vips.h>

#include "System/Base/Fatal.h"

namespace sys::detail {

namespace {

// libvips reports every problem through its error buffer, which we turn into our errors;
// its warnings on standard error would only repeat them.
void dropWarning(const char*, GLogLevelFlags, const char*, gpointer) {}

}  // namespace

void ensureVips() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("corvale") != 0) sys::fatal("libvips could not be started");
        // A clipboard utility opens each image once: a large cache would only hold memory.
        vips_cache_set_max(8);
        vips_cache_set_max_mem(std::size_t{16} << 20);
        vips_cache_set_max_files(4);
        vips_block_untrusted_set(TRUE);
        g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, dropWarning, nullptr);
    });
}

bool vipsHasOperation(const char* nickname) {
    ensureVips();
    return vips_type_find("VipsOperation", nickname) != 0;
}

std::string takeVipsError(const std::string& fallback) {
    std::string text = vips_error_buffer();
    vips_error_clear();
    auto newline = text.find('\n');
    if (newline != std::string::npos) text.resize(newline);
    return text.empty() ? fallback : text;
}

}  // namespace sys::detail
