/*
 * Sends URLs to the desktop: settings addresses go to a settings handler, application URLs
 * (installed desktop entries, or `.app` bundles that hold an executable) start as detached
 * processes, and any other URL is passed to the workspace backend's `open`. Revealing files asks
 * the platform's file viewer first and falls back to opening the folders that hold them. It also
 * finds applications by identifier or name, and icons from a bundle's resources or the current
 * icon theme. The calls that take a completion run it later on the global dispatch queue, and
 * every backend call goes through `backend()`, which asks the current platform integration each
 * time.
 */
#include "System/AppKit/NSWorkspace.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "System/AppKit/DesktopEntries.h"
#include "System/AppKit/IconTheme.h"
#include "System/AppKit/NSImage.h"
#include "System/AppKit/PlatformIntegration.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/Bundle.h"
#include "System/Foundation/UTType.h"

namespace sys {

namespace {

// False for an empty path or when `stat` fails; `isDirectory` is written only when the path
// exists.
bool exists(const std::string& path, bool* isDirectory = nullptr) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
    if (isDirectory) *isDirectory = S_ISDIR(st.st_mode);
    return true;
}

std::string lowercased(std::string text) {
    // Each byte is cast to `unsigned char` first, because `std::tolower` does not accept negative
    // `char` values.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The platform's settings addresses, which only a settings handler understands.
bool isSettingsAddress(const URL& url) {
    // The scheme is compared without regard to case; a file URL whose last component ends in
    // `.prefPane` also counts.
    if (lowercased(url.scheme()) == "x-apple.systempreferences") return true;
    return url.isFileURL() && url.lastPathComponent().ends_with(".prefPane");
}

// A bundle of our layout: a folder named *.app holding its executable.
std::shared_ptr<Bundle> applicationBundle(const URL& url) {
    if (!url.isFileURL() || !url.lastPathComponent().ends_with(".app")) return nullptr;
    // A folder named `.app` that has no executable is not treated as an application.
    auto bundle = Bundle::at(url);
    if (!bundle || !bundle->executableURL()) return nullptr;
    return bundle;
}

std::optional<DesktopEntry> installedEntry(const URL& url) {
    // The extension must be exactly `desktop`, and the entry counts only when `DesktopEntries`
    // reports it installed at that path.
    if (!url.isFileURL() || url.pathExtension() != "desktop") return std::nullopt;
    return DesktopEntries::installedAt(url.path());
}

bool isApplicationURL(const URL& url) { return installedEntry(url) || applicationBundle(url); }

// How an application URL is started; nullopt (with the reason in `error`) when it is none.
std::optional<ProcessLaunch> launchFor(const URL& url, const NSWorkspace::OpenConfiguration& configuration,
                                       ErrorPtr& error) {
    ProcessLaunch launch;
    launch.detached = true;
    // The new-instance request reaches the started process only as this environment variable set
    // to "1".
    if (configuration.createsNewApplicationInstance)
        launch.environment[NSWorkspace::newInstanceEnvironmentKey] = "1";
    if (url.isFileURL()) {
        if (auto entry = installedEntry(url)) {
            // The entry builds its command from the configuration's arguments; an entry that
            // yields no command is reported as a corrupt file.
            if (auto line = entry->commandLine(configuration.arguments)) {
                launch.arguments = std::move(*line);
                return launch;
            }
            error = makeError(Error::withDescription(NSCocoaErrorDomain, NSFileReadCorruptFileError,
                                                     "The application \"" + url.path() +
                                                         "\" has no command that can be started."));
            return std::nullopt;
        }
        if (auto bundle = applicationBundle(url)) {
            // The executable comes first, then the configuration's arguments, so arguments {"-v"}
            // give [executable path, "-v"].
            launch.arguments.push_back(bundle->executableURL()->path());
            launch.arguments.insert(launch.arguments.end(), configuration.arguments.begin(),
                                    configuration.arguments.end());
            return launch;
        }
    }
    // Reached for URLs that are not file URLs and for files that are neither an installed entry
    // nor an application bundle.
    error = makeError(Error::withDescription(NSCocoaErrorDomain, NSFileReadNoSuchFileError,
                                             "\"" + url.absoluteString() + "\" is not an installed application."));
    return std::nullopt;
}

void reportLater(NSWorkspace::OpenCompletion completion, ErrorPtr error) {
    if (!completion) return;
    // The completion never runs before the caller's open call returns; a null error means success,
    // and with no completion the error is dropped.
    DispatchQueue::global().async([completion = std::move(completion), error] { completion(error); });
}

}  // namespace

NSWorkspace& NSWorkspace::shared() {
    static NSWorkspace workspace;
    return workspace;
}

bool NSWorkspace::open(const URL& url) {
    const std::string text = url.absoluteString();
    // Empty text, text starting with '-' and URLs with no scheme are refused and logged.
    if (text.empty() || text.front() == '-' || url.scheme().empty()) {
        std::fprintf(stderr, "workspace: refusing to open \"%s\": not an absolute URL\n",
                     text.c_str());
        return false;
    }
    // Settings addresses are checked before applications, so a `.prefPane` is never launched as a
    // program.
    if (isSettingsAddress(url)) return PlatformIntegration::current()->settingsPages()->openSettings(url);
    if (isApplicationURL(url)) {
        ErrorPtr error;
        // The default configuration passes no arguments and no new-instance request; the reason
        // for a failure is discarded and only false is returned.
        auto launch = launchFor(url, OpenConfiguration(), error);
        return launch && backend()->launchApplication(*launch);
    }
    return backend()->open(url);
}

void NSWorkspace::open(const URL& url, const OpenConfiguration& configuration, OpenCompletion completion) {
    // Only application URLs use the configuration; any other URL is opened exactly as the
    // one-argument `open` would open it.
    if (isApplicationURL(url)) {
        openApplication(url, configuration, std::move(completion));
        return;
    }
    const bool opened = open(url);
    ErrorPtr error;
    if (!opened)
        error = makeError(Error::withDescription(NSCocoaErrorDomain, NSFileReadUnknownError,
                                                 "The URL \"" + url.absoluteString() +
                                                     "\" could not be opened."));
    reportLater(std::move(completion), error);
}

void NSWorkspace::openApplication(const URL& applicationURL, const OpenConfiguration& configuration,
                                  OpenCompletion completion) {
    ErrorPtr error;
    auto launch = launchFor(applicationURL, configuration, error);
    // An error from `launchFor` is kept as it is; a launch that was built but failed to start gets
    // its own error.
    if (launch && !backend()->launchApplication(*launch))
        error = makeError(Error::withDescription(NSCocoaErrorDomain, NSFileReadUnknownError,
                                                 "The application \"" + applicationURL.path() +
                                                     "\" could not be started."));
    // With no completion to receive it, the error is written to stderr.
    if (error && !completion) std::fprintf(stderr, "workspace: %s\n", error->localizedDescription().c_str());
    reportLater(std::move(completion), error);
}

void NSWorkspace::activateFileViewerSelectingURLs(const std::vector<URL>& urls) {
    std::vector<URL> items;
    for (const auto& url : urls) {
        // Non-file URLs and paths that do not exist are logged and skipped; the rest are rebuilt
        // from their paths.
        if (!url.isFileURL() || !exists(url.path())) {
            std::fprintf(stderr, "workspace: nothing to show at \"%s\"\n", url.absoluteString().c_str());
            continue;
        }
        items.push_back(URL::fileURLWithPath(url.path()));
    }
    if (items.empty() || PlatformIntegration::current()->fileViewer()->showItems(items)) return;
    // No file manager took them: the folders that hold them, each once.
    std::vector<URL> folders;
    for (const auto& item : items) {
        auto folder = URL::fileURLWithPath(item.deletingLastPathComponent().path(), true);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    for (const auto& folder : folders) backend()->open(folder);
}

bool NSWorkspace::selectFile(const std::optional<std::string>& fullPath, const std::string& rootFullPath) {
    // A non-empty `fullPath` wins, and `rootFullPath` is then ignored, even when the file viewer
    // fails.
    if (fullPath && !fullPath->empty()) {
        if (!exists(*fullPath)) return false;
        const auto item = URL::fileURLWithPath(*fullPath);
        if (PlatformIntegration::current()->fileViewer()->showItems({item})) return true;
        return backend()->open(URL::fileURLWithPath(item.deletingLastPathComponent().path(), true));
    }
    bool isDirectory = false;
    // Without a file, `rootFullPath` must be an existing directory.
    if (!exists(rootFullPath, &isDirectory) || !isDirectory) return false;
    const auto folder = URL::fileURLWithPath(rootFullPath, true);
    return PlatformIntegration::current()->fileViewer()->showFolders({folder}) || backend()->open(folder);
}

std::optional<URL> NSWorkspace::urlForApplicationWithBundleIdentifier(const std::string& bundleIdentifier) const {
    if (bundleIdentifier.empty()) return std::nullopt;
    const auto own = Bundle::main().bundleIdentifier();
    // The application's own identifier matches without regard to case, but only when the main
    // bundle is an application bundle with an executable.
    if (own && lowercased(*own) == lowercased(bundleIdentifier) && applicationBundle(Bundle::main().bundleURL()))
        return Bundle::main().bundleURL();
    // Any other identifier resolves only through the installed desktop entries, as a file URL to
    // the entry.
    if (auto entry = DesktopEntries::withIdentifier(bundleIdentifier)) return URL::fileURLWithPath(entry->path(), false);
    return std::nullopt;
}

std::optional<std::string> NSWorkspace::absolutePathForApplicationWithBundleIdentifier(
    const std::string& bundleIdentifier) const {
    auto url = urlForApplicationWithBundleIdentifier(bundleIdentifier);
    if (!url) return std::nullopt;
    return url->path();
}

std::optional<std::string> NSWorkspace::fullPathForApplication(const std::string& name) const {
    auto entry = DesktopEntries::withName(name);
    if (!entry) return std::nullopt;
    return entry->path();
}

std::shared_ptr<NSImage> NSWorkspace::iconForFile(const std::string& fullPath) const {
    bool isDirectory = false;
    // A path that does not exist has no icon, not even a generic one.
    if (!exists(fullPath, &isDirectory)) return nullptr;
    const auto url = URL::fileURLWithPath(fullPath);
    std::vector<std::string> names;
    if (auto bundle = applicationBundle(url)) {
        // The bundle's own picture first, when it is one the image layer reads.
        if (auto icon = bundle->objectForInfoDictionaryKey("CFBundleIconFile"); icon && icon->asString()) {
            // "Tool.icns" names the picture; a PNG of the same name is one we can read.
            const URL named = URL::fileURLWithPath(*icon->asString());
            // For an icon file named "Tool.icns" this tries "Tool.png" and then the file as named;
            // the first one the image layer loads is returned.
            const std::optional<URL> files[] = {
                bundle->urlForResource(named.deletingPathExtension().lastPathComponent(), "png"),
                bundle->urlForResource(named.lastPathComponent(), "")};
            for (const auto& file : files)
                if (auto image = file ? NSImage::contentsOf(*file) : nullptr) return image;
        }
        // The theme names after this one are only a fallback when no bundle image could be loaded.
        names.push_back("application-x-executable");
    } else if (!isDirectory && url.pathExtension() == "desktop") {
        // The entry's own `Icon` value is tried before the generic executable icon.
        if (auto entry = DesktopEntry::read(fullPath, url.lastPathComponent()))
            if (auto icon = entry->value("Icon")) names.push_back(*icon);
        names.push_back("application-x-executable");
    } else if (isDirectory) {
        names.push_back("folder");
    } else {
        // MIME type "image/png" yields "image-png" and then "image-x-generic"; "text-x-generic" is
        // always tried last.
        if (auto mime = UTType::typeOfFile(url).preferredMIMEType()) {
            std::string name = *mime;
            std::replace(name.begin(), name.end(), '/', '-');
            names.push_back(name);
            names.push_back(mime->substr(0, mime->find('/')) + "-x-generic");
        }
        names.push_back("text-x-generic");
    }
    const auto theme = PlatformIntegration::current()->appearance()->iconThemeName();
    // Names are tried in order, and the first one that the theme resolves and whose image loads
    // wins; null when none does.
    for (const auto& name : names)
        if (auto file = IconTheme::lookup(name, theme))
            if (auto image = NSImage::contentsOf(URL::fileURLWithPath(*file, false))) return image;
    return nullptr;
}

// Looked up on every call, so the integration that is current at that moment is the one used.
std::shared_ptr<WorkspaceBackend> NSWorkspace::backend() const {
    return PlatformIntegration::current()->workspace();
}

}  // namespace sys
