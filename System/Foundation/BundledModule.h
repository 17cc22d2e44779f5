#pragma once

#include <string>

namespace sys {

// Opens one of our own loadable modules (libCorvaleImageCodecs.so, libCorvaleMedia.so) and
// returns its entry point, or null with `problem` saying why. The module is looked for in the
// frameworks folder of the running bundle (an application's Contents/Frameworks, which its
// plug-ins share), then in an installed application's for a tool in <prefix>/bin, and last at
// `builtPath`, where the build put it (may be null). A module is never unloaded.
void* openBundledModule(const char* fileName, const char* entryName, const char* builtPath,
                        std::string& problem);

// A library of the system opened when it is first wanted instead of at start, so a program
// that never needs it does not load it and everything it links. Opened by its soname, once;
// never unloaded. A library that cannot be opened, or lacks a function, leaves `problem()` set
// and the functions that were not found null.
class SystemLibrary {
public:
    explicit SystemLibrary(const char* soname);

    bool isLoaded() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }

    // Points `function` at the library's function `name`.
    template <typename Function>
    void bind(Function& function, const char* name) {
        function = reinterpret_cast<Function>(symbol(name));
    }

private:
    void* symbol(const char* name);

    std::string soname_;
    void* handle_ = nullptr;
    std::string problem_;
};

}  // namespace sys

// A table of a system library's functions is one list, FUNCTIONS(F) calling F(name) for each;
// these make from it the pointers, named as the functions, and bind them by those names.
#define CORVALE_LIBRARY_FUNCTION(name) decltype(&::name) name = nullptr;
#define CORVALE_BIND_LIBRARY_FUNCTION(name) library.bind(name, #name);
