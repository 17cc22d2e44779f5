#pragma once

#include <string>
#include <vector>

namespace sys {

// The user's base folders after the XDG base-directory rules: a variable that is unset or
// holds a relative path is ignored and its default taken.
struct XdgBaseDirectories {
    // $XDG_DATA_HOME, else ~/.local/share.
    static std::string dataHome();
    // $XDG_CONFIG_HOME, else ~/.config.
    static std::string configHome();
    // Where installed data is looked up, most important first: dataHome(), then each
    // absolute folder of $XDG_DATA_DIRS (else /usr/local/share and /usr/share), without
    // repeats or trailing slashes.
    static std::vector<std::string> dataSearchPath();
};

}  // namespace sys
