/*
 * Makes a new folder under the temporary folder and a subfolder for each variable in the table,
 * then points each variable at its subfolder through ScopedEnvironment. The destructor deletes the
 * tree, and ScopedEnvironment puts back the old values.
 */
#include "tests/support/TempHomeFolder.h"

#include <cstdlib>
#include <stdexcept>

namespace corvale::test {

namespace {
struct Variable {
    const char* name;
    const char* folder;
};
// HOME's empty folder makes it name the new folder itself.
const Variable kVariables[] = {{"HOME", ""},
                               {"XDG_DATA_HOME", ".local/share"},
                               {"XDG_CONFIG_HOME", ".config"},
                               {"XDG_CACHE_HOME", ".cache"},
                               {"XDG_STATE_HOME", ".local/state"},
                               {"XDG_RUNTIME_DIR", "run"}};
}  // namespace

TempHomeFolder::TempHomeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvale-home-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so afterwards pattern holds the created folder.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    home_ = pattern;
    for (const auto& variable : kVariables) {
        auto dir = home_ / variable.folder;
        std::filesystem::create_directories(dir);
        environment_.set(variable.name, dir.string());
    }
    // The runtime folder is the owner's alone, as the session manager makes it.
    std::filesystem::permissions(home_ / "run", std::filesystem::perms::owner_all);
    environment_.set(kMarker, home_.string());
}

TempHomeFolder::~TempHomeFolder() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor. The
    // variables are restored only afterwards, as environment_ is destroyed after this body.
    std::filesystem::remove_all(home_, ec);
}

}  // namespace corvale::test
