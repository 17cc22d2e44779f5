#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "System/AppKit/WorkspaceBackend.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/URL.h"

namespace sys {

class NSImage;

// The desktop's side of the application: opens URLs (web pages, mail, files and folders)
// with the handler the user chose, shows items in the file manager, finds and starts
// installed applications and gives their icons.
//
// What hands a URL over is the platform integration's workspace backend (xdg-open when
// headless, a recorder in tests); the file manager and the settings pages are its file
// viewer and settings handler. Applications are the installed desktop entries (an
// application's URL is its .desktop file) and the bundles of our own layout (X.app).
class NSWorkspace {
public:
    static NSWorkspace& shared();

    struct OpenConfiguration {
        bool activates = true;  // the desktop decides; kept for callers that state it
        // For an application: the arguments it is started with.
        std::vector<std::string> arguments;
        // For an application: start another instance even when one runs. The new process
        // finds CORVALE_NEW_INSTANCE=1 in its environment, and must not hand over to the
        // running one.
        bool createsNewApplicationInstance = false;
    };
    using OpenCompletion = std::function<void(ErrorPtr)>;

    // What the new instance of createsNewApplicationInstance finds set to "1".
    static constexpr const char* newInstanceEnvironmentKey = "CORVALE_NEW_INSTANCE";

    // Opens the URL with its default handler; true when it was handed over. Refused, with a
    // line on standard error, are URLs without a scheme and URLs whose text starts with "-"
    // (a handler would read it as an option). The platform's settings addresses
    // ("x-apple.systempreferences:..." and the file URLs of "*.prefPane" folders) go to the
    // platform's settings handler; the entry of an installed application starts it.
    bool open(const URL& url);
    // The same, reporting on a background queue: a null error when the URL was handed over.
    // An application URL starts the application with the configuration.
    void open(const URL& url, const OpenConfiguration& configuration, OpenCompletion completion);

    // Shows the items selected in the file manager. Only file URLs of existing items count
    // (others are skipped, with a line on standard error); when no file manager takes them,
    // the folders holding them are opened instead.
    void activateFileViewerSelectingURLs(const std::vector<URL>& urls);
    // With a path: shows that item selected, as above. Without one (nullopt or empty): shows
    // the folder at `rootFullPath`, or opens it when no file manager takes it. False when the
    // item or folder does not exist or nothing could show it.
    bool selectFile(const std::optional<std::string>& fullPath, const std::string& rootFullPath);

    // The application with this bundle identifier: our own main bundle for its identifier,
    // else the installed desktop entry whose ID it is. nullopt when none is installed.
    std::optional<URL> urlForApplicationWithBundleIdentifier(const std::string& bundleIdentifier) const;
    // Its path.
    std::optional<std::string> absolutePathForApplicationWithBundleIdentifier(const std::string& bundleIdentifier) const;
    // The path of the installed application with this name (see DesktopEntries::withName).
    std::optional<std::string> fullPathForApplication(const std::string& name) const;
    // The icon of a file, folder or application, from the desktop's icon theme (an
    // application's own icon for its entry or bundle); null when the theme has none in a
    // form the image layer reads, or the item does not exist.
    std::shared_ptr<NSImage> iconForFile(const std::string& fullPath) const;

    // Starts the application at `applicationURL` (an installed desktop entry, or a bundle
    // with an executable) with the configuration's arguments, directly, never through a
    // shell. The completion (optional) gets a null error on a background queue once it
    // started, else the reason.
    void openApplication(const URL& applicationURL, const OpenConfiguration& configuration,
                         OpenCompletion completion);

    std::shared_ptr<WorkspaceBackend> backend() const;

private:
    NSWorkspace() = default;
};

}  // namespace sys
