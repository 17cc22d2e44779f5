// Loaded into an installing process (LD_PRELOAD) by the installer's tests: the file system has
// no atomic exchange of names (renameat2 refuses it, as NFS and CIFS do), and when
// CORVALE_TEST_KILL_BEFORE_RENAME_TO names a path, the application is killed the moment
// something is about to be renamed to it: a crash between the two renames of an exchange by
// hand. "The application" is the process the library was loaded into; a child it forks
// inherits its number.
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

using Rename = int (*)(const char*, const char*);
Rename realRename = nullptr;
pid_t application = 0;
const char* killBefore = nullptr;

__attribute__((constructor)) void load() {
    realRename = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    application = getpid();
    killBefore = getenv("CORVALE_TEST_KILL_BEFORE_RENAME_TO");
}

}  // namespace

extern "C" int renameat2(int, const char*, int, const char*, unsigned int) {
    errno = EINVAL;
    return -1;
}

extern "C" int rename(const char* from, const char* to) {
    if (killBefore != nullptr && strcmp(to, killBefore) == 0) kill(application, SIGKILL);
    return realRename(from, to);
}
