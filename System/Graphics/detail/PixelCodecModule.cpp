/*
 * Loads the codec module once, on the first use of pixelCodec or pixelCodecIfAvailable. A
 * function-local static gives concurrent first calls a single shared load, and it keeps either the
 * codec or the reason it is missing. On failure, the reason is printed to stderr once.
 */
#include "System/Graphics/detail/PixelCodecModule.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "System/Graphics/ImageError.h"
#include "System/Graphics/detail/PixelCodec.h"
#include "System/Foundation/BundledModule.h"

namespace sys::detail {

namespace {

constexpr const char* kModuleName = "libCorvaleImageCodecs.so";

// Set only after a successful load, and read without calling module(), so asking pixelCodecLoaded
// never triggers a load.
std::atomic<bool> loaded{false};

struct Module {
    const PixelCodec* codec = nullptr;
    std::string problem;
};

Module load() {
    Module module;
#ifdef CORVALE_IMAGE_CODECS_PATH
    const char* built = CORVALE_IMAGE_CODECS_PATH;
#else
    const char* built = nullptr;
#endif
    auto entry = reinterpret_cast<PixelCodecEntry>(
        sys::openBundledModule(kModuleName, kPixelCodecEntry, built, module.problem));
    // The module was found, but its entry returned no codec.
    if (entry && !(module.codec = entry())) module.problem = "libvips cannot start";
    if (module.codec) {
        loaded.store(true);
        return module;
    }
    std::fprintf(stderr, "image codecs unavailable: %s\n", module.problem.c_str());
    return module;
}

const Module& module() {
    // Loaded once, never unloaded: libvips cannot be shut down and started again.
    static const Module instance = load();
    return instance;
}

}  // namespace

const PixelCodec& pixelCodec(const char* name) {
    const Module& m = module();
    if (!m.codec)
        throw ImageError(ImageError::unsupportedFormat,
                         std::string(name) + " images cannot be decoded on this system: the image codecs are missing.");
    return *m.codec;
}

const PixelCodec* pixelCodecIfAvailable() { return module().codec; }

// Stays false when loading failed or was never tried.
bool pixelCodecLoaded() { return loaded.load(); }

}  // namespace sys::detail
