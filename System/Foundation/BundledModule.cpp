/*
 * Opens our own modules from the running bundle's frameworks folder or from a build path, and
 * opens system libraries by soname, each reporting failure as text. openBundledModule tries its
 * candidates in order and keeps the last failure; SystemLibrary opens in its constructor and
 * symbol keeps only the first problem.
 */
#include "System/Foundation/BundledModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

#include "System/Foundation/RunningExecutable.h"

namespace sys {

void* openBundledModule(const char* fileName, const char* entryName, const char* builtPath,
                        std::string& problem) {
    const std::string name = fileName;
    std::vector<std::string> candidates = bundledFileCandidates("Frameworks", name);
    if (builtPath) candidates.push_back(builtPath);
    problem.clear();
    for (const auto& candidate : candidates) {
        // Unreadable candidates are skipped without a message, so problem stays empty when none
        // exists and the end reports "not found".
        if (::access(candidate.c_str(), R_OK) != 0) continue;
        void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            problem = why ? why : candidate;
            continue;
        }
        if (void* entry = ::dlsym(handle, entryName)) return entry;
        // A module that loads but lacks the entry stays open, and the search goes on to the next
        // candidate.
        problem = candidate + " is not our " + name;
    }
    if (problem.empty()) problem = name + " was not found";
    return nullptr;
}

SystemLibrary::SystemLibrary(const char* soname) : soname_(soname) {
    handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = ::dlerror();
        problem_ = why ? why : soname_ + " could not be opened";
    }
}

void* SystemLibrary::symbol(const char* name) {
    if (!handle_) return nullptr;
    void* address = ::dlsym(handle_, name);
    // Only the first missing name is recorded, so problem() names the earliest failure.
    if (!address && problem_.empty()) problem_ = soname_ + " has no " + name;
    return address;
}

}  // namespace sys
