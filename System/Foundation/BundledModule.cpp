#include "System/Foundation/BundledModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

namespace sys {

namespace {

std::string executableFolder() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0) return {};
    path.resize(static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/'));
}

}  // namespace

void* openBundledModule(const char* fileName, const char* entryName, const char* builtPath,
                        std::string& problem) {
    const std::string name = fileName;
    const std::string folder = executableFolder();
    std::vector<std::string> candidates;
    if (!folder.empty()) {
        // An application's executable sits in Contents/MacOS; a plug-in's in
        // Contents/PlugIns/<name>.appex/Contents/MacOS and shares the application's frameworks.
        candidates.push_back(folder + "/../Frameworks/" + name);
        candidates.push_back(folder + "/../../../../Frameworks/" + name);
        // An installed tool in <prefix>/bin uses the installed application's module.
        candidates.push_back(folder + "/../lib/lumeno/Lumeno.app/Contents/Frameworks/" + name);
    }
    if (builtPath) candidates.push_back(builtPath);
    problem.clear();
    for (const auto& candidate : candidates) {
        if (::access(candidate.c_str(), R_OK) != 0) continue;
        void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            problem = why ? why : candidate;
            continue;
        }
        if (void* entry = ::dlsym(handle, entryName)) return entry;
        problem = candidate + " is not our " + name;
    }
    if (problem.empty()) problem = name + " was not found";
    return nullptr;
}

}  // namespace sys
