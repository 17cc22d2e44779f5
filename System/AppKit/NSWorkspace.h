#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "System/AppKit/WorkspaceBackend.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/URL.h"

namespace sys {

// The desktop's side of the application: opens URLs (web pages, mail, files and folders)
// with the handler the user chose.
//
// The backend is chosen at the first use from CORVALE_WORKSPACE: "record" keeps the URLs in
// a WorkspaceRecorder (appending them to the file CORVALE_WORKSPACE_LOG names, when set);
// anything else hands them to xdg-open. Tests set their own backend.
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
    void setBackend(std::shared_ptr<WorkspaceBackend> backend);

private:
    NSWorkspace();

    mutable std::mutex mutex_;
    std::shared_ptr<WorkspaceBackend> backend_;
};

}  // namespace sys
