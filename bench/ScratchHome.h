#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace corvale::bench {

// Makes XDG_DATA_HOME a fresh temporary folder for the whole run, never the user's, removed
// at exit; `name` starts the folder's name.
inline void scratchHome(const char* name) {
    struct Home {
        std::filesystem::path path;
        explicit Home(const char* prefix) {
            std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX"));
            if (!::mkdtemp(pattern.data())) std::abort();
            ::setenv("XDG_DATA_HOME", pattern.c_str(), 1);
            path = pattern;
        }
        ~Home() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static Home home(name);
}

}  // namespace corvale::bench
