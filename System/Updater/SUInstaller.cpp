#include "System/Updater/SUInstaller.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "System/Foundation/Error.h"
#include "System/Updater/SUErrors.h"
#include "System/Updater/SUStandardVersionComparator.h"
#include "System/Updater/detail/UpdaterSupport.h"

namespace sys {

namespace {

namespace fs = std::filesystem;

using detail::infoString;
using detail::localizedText;
using detail::updaterError;

std::string stagingPrefix(const fs::path& bundle) { return "." + bundle.filename().string() + ".update-"; }

// Both renames of an exchange done by hand, in a child of a session of its own: a crash or a
// kill of the application between them cannot stop the second, so the bundle's path is
// empty for no longer than the two calls take. Only calls that are safe after fork() in a
// process with threads run in the child. Returns 0, or the errno of the step that failed
// with the step (1: moving the old bundle aside, 2: the new one in) in `step`.
int renameInChild(const std::string& host, const std::string& aside, const std::string& candidate, int& step) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return errno;
    const pid_t child = ::fork();
    if (child < 0) {
        const int code = errno;
        ::close(report[0]);
        ::close(report[1]);
        return code;
    }
    if (child == 0) {
        ::setsid();
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE}) ::sigaction(signal, &ignore, nullptr);
        int result[2] = {0, 0};
        if (::rename(host.c_str(), aside.c_str()) != 0) {
            result[0] = 1;
            result[1] = errno;
        } else if (::rename(candidate.c_str(), host.c_str()) != 0) {
            result[0] = 2;
            result[1] = errno;
            ::rename(aside.c_str(), host.c_str());
        }
        (void)!::write(report[1], result, sizeof result);
        ::_exit(0);
    }
    ::close(report[1]);
    int result[2] = {1, EIO};
    ssize_t got = 0;
    do got = ::read(report[0], result, sizeof result);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (got != static_cast<ssize_t>(sizeof result)) return step = 1, EIO;
    step = result[0];
    return result[1];
}

}  // namespace

void SUInstaller::removeStaleStagingFolders(const std::string& bundlePath) {
    const fs::path bundle(bundlePath);
    const std::string prefix = stagingPrefix(bundle);
    std::error_code error;
    std::vector<fs::path> stale;
    for (const auto& entry : fs::directory_iterator(bundle.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        // Ours only: the name mkdtemp gave, a folder and not a link.
        if (name.size() != prefix.size() + 6 || !name.starts_with(prefix) || !entry.is_directory(error) ||
            entry.is_symlink(error))
            continue;
        stale.push_back(entry.path());
    }
    for (const auto& folder : stale) {
        // A crash between the two renames of an exchange by hand left the old bundle aside:
        // it goes back first.
        const fs::path aside = folder / (bundle.filename().string() + ".old");
        if (!fs::exists(fs::symlink_status(bundle, error)) && fs::is_directory(fs::symlink_status(aside, error)))
            ::rename(aside.c_str(), bundle.c_str());
        fs::remove_all(folder, error);
    }
}

std::string SUInstaller::makeStagingFolder(const std::string& bundlePath) {
    const fs::path bundle(bundlePath);
    std::string pattern = (bundle.parent_path() / (stagingPrefix(bundle) + "XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        const std::string reason = std::strerror(errno);
        throw updaterError(SUTemporaryDirectoryError,
                           localizedText("The update cannot be unpacked beside the application in \u201C%1$@\u201D: %2$@.",
                                         {bundle.parent_path().string(), reason}));
    }
    return buffer.data();
}

std::string SUInstaller::findBundle(const std::string& stagingFolder, const std::string& hostBundlePath) {
    const fs::path sameName = fs::path(stagingFolder) / fs::path(hostBundlePath).filename();
    std::error_code error;
    if (fs::is_directory(fs::symlink_status(sameName, error))) return sameName.string();
    std::vector<fs::path> bundles;
    for (const auto& entry : fs::directory_iterator(stagingFolder, error)) {
        if (entry.path().extension() == ".app" && entry.is_directory(error) && !entry.is_symlink(error))
            bundles.push_back(entry.path());
    }
    if (bundles.size() != 1)
        throw updaterError(SUValidationError, localizedText("The update does not hold an application to install."));
    return bundles.front().string();
}

void SUInstaller::validate(const Bundle& host, const std::string& candidatePath) {
    // The archive's to make as large as it likes: its size is looked at before it is read.
    struct stat info {};
    const std::string infoPlist = (fs::path(candidatePath) / "Contents/Info.plist").string();
    if (::stat(infoPlist.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        throw updaterError(SUValidationError, localizedText("The update does not hold an application to install."));
    if (static_cast<std::uint64_t>(info.st_size) > maximumInfoPlistSize)
        throw updaterError(SUValidationError, localizedText("The update's Info.plist is too large to be an application's."));
    auto candidate = Bundle::at(URL::fileURLWithPath(candidatePath, true));
    if (!candidate) throw updaterError(SUValidationError, localizedText("The update does not hold an application to install."));
    const std::string identifier = infoString(host, "CFBundleIdentifier");
    if (identifier.empty() || infoString(*candidate, "CFBundleIdentifier") != identifier)
        throw updaterError(SUValidationError, localizedText("The update is for another application."));
    const std::string version = infoString(*candidate, "CFBundleVersion");
    if (version.empty() ||
        SUStandardVersionComparator::compareVersion(version, infoString(host, "CFBundleVersion")) <= 0)
        throw updaterError(SUValidationError, localizedText("The update is not a newer version of the application."));
    // Checked with a key, an update must keep one: without it no later update could be.
    if (!infoString(host, "SUPublicEDKey").empty() && infoString(*candidate, "SUPublicEDKey").empty()) {
        throw updaterError(SUValidationError, localizedText("The update has no public key to check later updates with, "
                                                            "so it was not installed."));
    }
    const auto executable = candidate->executableURL();
    if (!executable || ::access(executable->path().c_str(), X_OK) != 0)
        throw updaterError(SUValidationError, localizedText("The update's application has no program to start."));
}

void SUInstaller::swap(const std::string& hostPath, const std::string& candidatePath) {
    if (::renameat2(AT_FDCWD, candidatePath.c_str(), AT_FDCWD, hostPath.c_str(), RENAME_EXCHANGE) == 0) return;
    const int exchangeError = errno;
    auto failure = [&](int code) {
        return updaterError(SUFileCopyFailure, localizedText("The update could not be put in place of \u201C%1$@\u201D: %2$@.",
                                                             {hostPath, std::strerror(code)}));
    };
    if (exchangeError != EINVAL && exchangeError != ENOSYS && exchangeError != ENOTSUP) throw failure(exchangeError);
    // No exchange on this file system (NFS, CIFS, some FUSE): two renames, the old bundle
    // aside in the staging folder, where the next start finds it should they be cut apart.
    const std::string aside = candidatePath + ".old";
    int step = 0;
    if (const int code = renameInChild(hostPath, aside, candidatePath, step); code != 0) throw failure(code);
    ::rename(aside.c_str(), candidatePath.c_str());
}

}  // namespace sys
