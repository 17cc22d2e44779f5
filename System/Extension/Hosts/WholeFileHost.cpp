/*
 * Installs a quick action as one whole file, whose path, contents and mode come from the Layout
 * callbacks, and removes it again. Both steps compare what is on disk with the contents kept in
 * the Registration. install overwrites only a regular file that already holds identical contents,
 * and remove deletes only a file still holding exactly what was written.
 */
#include "System/Extension/Hosts/WholeFileHost.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "System/Extension/Hosts/QuickActionTexts.h"
#include "System/Foundation/FileManager.h"
#include "System/Foundation/FileSupport.h"

namespace sys {

namespace {

// Everything before the last slash; a path without a slash comes back whole.
std::string parentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

}  // namespace

WholeFileHost::WholeFileHost(std::string identifier, std::string displayName, std::vector<std::string> programs,
                             std::vector<std::string> dataFolders, Layout layout)
    : FileManagerHost(std::move(identifier), std::move(displayName), std::move(programs), std::move(dataFolders)),
      layout_(std::move(layout)) {}

FileManagerHost::Registration WholeFileHost::install(const QuickAction& action) const {
    Registration registration;
    registration.path = layout_.path(action);
    registration.contents = layout_.contents(action);

    struct stat st {};
    // lstat is used, so a symbolic link at the path counts as not ours even when it points at
    // identical contents.
    if (::lstat(registration.path.c_str(), &st) == 0) {
        auto present = FileManager::defaultManager().contents(registration.path);
        // A file we wrote and nobody changed passes this check, so installing the same action
        // twice succeeds.
        if (!S_ISREG(st.st_mode) || !present || present->string() != registration.contents) {
            throw QuickActionTexts::error(NSFileWriteFileExistsError, "quickActionsFileNotOurs",
                                          "\"%@\" already exists and is not ours; it was left as it is.",
                                          {registration.path});
        }
    }
    // createdFolders lists the folders this call had to make.
    registration.createdFolders = makeFolders(parentOf(registration.path), std::nullopt);
    replaceFileAtomically(registration.path, registration.contents.data(), registration.contents.size(),
                          layout_.mode, Durability::durable);
    return registration;
}

void WholeFileHost::remove(const Registration& registration) const {
    struct stat st {};
    // Nothing to do when the file is already gone.
    if (::lstat(registration.path.c_str(), &st) != 0) return;
    auto present = FileManager::defaultManager().contents(registration.path);
    // A changed file is kept and only reported on stderr; remove does not throw.
    if (!S_ISREG(st.st_mode) || !present || present->string() != registration.contents) {
        std::fprintf(stderr, "quick actions: \"%s\" was changed since it was installed; it was left as it is\n",
                     registration.path.c_str());
        return;
    }
    FileManager::defaultManager().removeItem(URL::fileURLWithPath(registration.path, false));
}

}  // namespace sys
