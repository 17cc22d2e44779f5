#include "System/Updater/SUInstaller.h"

#include <fcntl.h>
#include <stdio.h>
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
using detail::updaterError;

}  // namespace

std::string SUInstaller::makeStagingFolder(const std::string& bundlePath) {
    const fs::path bundle(bundlePath);
    std::string pattern = (bundle.parent_path() / ("." + bundle.filename().string() + ".update-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw updaterError(SUTemporaryDirectoryError, "The update cannot be unpacked beside the application in \"" +
                                                          bundle.parent_path().string() + "\": " +
                                                          std::strerror(errno) + ".");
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
        throw updaterError(SUValidationError, "The update does not hold an application to install.");
    return bundles.front().string();
}

void SUInstaller::validate(const Bundle& host, const std::string& candidatePath) {
    auto candidate = Bundle::at(URL::fileURLWithPath(candidatePath, true));
    if (!candidate) throw updaterError(SUValidationError, "The update does not hold an application to install.");
    const std::string identifier = infoString(host, "CFBundleIdentifier");
    if (identifier.empty() || infoString(*candidate, "CFBundleIdentifier") != identifier)
        throw updaterError(SUValidationError, "The update is for another application.");
    const std::string version = infoString(*candidate, "CFBundleVersion");
    if (version.empty() ||
        SUStandardVersionComparator::compareVersion(version, infoString(host, "CFBundleVersion")) <= 0)
        throw updaterError(SUValidationError, "The update is not a newer version of the application.");
    const auto executable = candidate->executableURL();
    if (!executable || ::access(executable->path().c_str(), X_OK) != 0)
        throw updaterError(SUValidationError, "The update's application has no program to start.");
}

void SUInstaller::swap(const std::string& hostPath, const std::string& candidatePath) {
    if (::renameat2(AT_FDCWD, candidatePath.c_str(), AT_FDCWD, hostPath.c_str(), RENAME_EXCHANGE) == 0) return;
    const int exchangeError = errno;
    auto failure = [&](int code) {
        return updaterError(SUFileCopyFailure, "The update could not be put in place of \"" + hostPath +
                                                   "\": " + std::strerror(code) + ".");
    };
    if (exchangeError != EINVAL && exchangeError != ENOSYS && exchangeError != ENOTSUP) throw failure(exchangeError);
    // No exchange on this file system: two renames, the old bundle to the staging place.
    const std::string aside = candidatePath + ".old";
    if (::rename(hostPath.c_str(), aside.c_str()) != 0) throw failure(errno);
    if (::rename(candidatePath.c_str(), hostPath.c_str()) != 0) {
        const int code = errno;
        ::rename(aside.c_str(), hostPath.c_str());
        throw failure(code);
    }
    ::rename(aside.c_str(), candidatePath.c_str());
}

}  // namespace sys
