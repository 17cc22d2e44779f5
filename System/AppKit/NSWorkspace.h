#pragma once

#include <functional>
#include <memory>

#include "System/AppKit/WorkspaceBackend.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/URL.h"

namespace sys {

// The desktop's side of the application: opens URLs (web pages, mail, files and folders)
// with the handler the user chose.
//
// What hands the URL over is the platform integration's workspace backend (xdg-open when
// headless, a recorder in tests).
class NSWorkspace {
public:
    static NSWorkspace& shared();

    struct OpenConfiguration {
        bool activates = true;  // the desktop decides; kept for callers that state it
    };
    using OpenCompletion = std::function<void(ErrorPtr)>;

    // Opens the URL with its default handler; true when it was handed over. Refused, with a
    // line on standard error, are URLs without a scheme and URLs whose text starts with "-"
    // (a handler would read it as an option).
    bool open(const URL& url);
    // The same, reporting on a background queue: a null error when the URL was handed over.
    void open(const URL& url, const OpenConfiguration& configuration, OpenCompletion completion);

    std::shared_ptr<WorkspaceBackend> backend() const;

private:
    NSWorkspace() = default;
};

}  // namespace sys
