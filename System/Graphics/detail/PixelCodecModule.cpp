#include "System/Graphics/detail/PixelCodecModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "System/Graphics/ImageError.h"
#include "System/Graphics/detail/PixelCodec.h"

namespace sys::detail {

namespace {

constexpr const char* kModuleName = "libCorvaleImageCodecs.so";

std::atomic<bool> loaded{false};

std::string executableFolder() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0) return {};
    path.resize(static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/'));
}

struct Module {
    const PixelCodec* codec = nullptr;
    std::string problem;
};

Module load() {
    Module module;
    const std::string folder = executableFolder();
    std::vector<std::string> candidates;
    if (!folder.empty()) {
        // An application's executable sits in Contents/MacOS; a plug-in's in
        // Contents/PlugIns/<name>.appex/Contents/MacOS and shares the application's frameworks.
        candidates.push_back(folder + "/../Frameworks/" + kModuleName);
        candidates.push_back(folder + "/../../../../Frameworks/" + kModuleName);
        // An installed tool in <prefix>/bin uses the installed application's module.
        candidates.push_back(folder + "/../lib/lumeno/Lumeno.app/Contents/Frameworks/" + kModuleName);
    }
#ifdef CORVALE_IMAGE_CODECS_PATH
    candidates.push_back(CORVALE_IMAGE_CODECS_PATH);
#endif
    for (const auto& candidate : candidates) {
        if (::access(candidate.c_str(), R_OK) != 0) continue;
        void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            module.problem = why ? why : candidate;
            continue;
        }
        auto entry = reinterpret_cast<PixelCodecEntry>(::dlsym(handle, kPixelCodecEntry));
        if (!entry || !(module.codec = entry())) {
            module.problem = candidate + " is not our codec module";
            continue;
        }
        loaded.store(true);
        return module;
    }
    if (module.problem.empty()) module.problem = std::string(kModuleName) + " was not found";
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

bool pixelCodecLoaded() { return loaded.load(); }

}  // namespace sys::detail
