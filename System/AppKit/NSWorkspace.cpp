#include "System/AppKit/NSWorkspace.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "System/AppKit/WorkspaceRecorder.h"
#include "System/AppKit/XdgOpenWorkspace.h"
#include "System/Dispatch/DispatchQueue.h"

namespace sys {

namespace {

std::shared_ptr<WorkspaceBackend> backendFromEnvironment() {
    const char* choice = std::getenv("CORVALE_WORKSPACE");
    if (choice && std::string(choice) == "record") {
        const char* log = std::getenv("CORVALE_WORKSPACE_LOG");
        return std::make_shared<WorkspaceRecorder>(log && *log ? std::optional<std::string>(log)
                                                               : std::nullopt);
    }
    return std::make_shared<XdgOpenWorkspace>();
}

}  // namespace

NSWorkspace::NSWorkspace() : backend_(backendFromEnvironment()) {}

NSWorkspace& NSWorkspace::shared() {
    static NSWorkspace workspace;
    return workspace;
}

bool NSWorkspace::open(const URL& url) {
    const std::string text = url.absoluteString();
    if (text.empty() || text.front() == '-' || url.scheme().empty()) {
        std::fprintf(stderr, "workspace: refusing to open \"%s\": not an absolute URL\n",
                     text.c_str());
        return false;
    }
    return backend()->open(url);
}

void NSWorkspace::open(const URL& url, const OpenConfiguration&, OpenCompletion completion) {
    const bool opened = open(url);
    if (!completion) return;
    ErrorPtr error;
    if (!opened)
        error = makeError(Error::withDescription(NSCocoaErrorDomain, NSFileReadUnknownError,
                                                 "The URL \"" + url.absoluteString() +
                                                     "\" could not be opened."));
    DispatchQueue::global().async([completion = std::move(completion), error] { completion(error); });
}

std::shared_ptr<WorkspaceBackend> NSWorkspace::backend() const {
    std::lock_guard lock(mutex_);
    return backend_;
}

void NSWorkspace::setBackend(std::shared_ptr<WorkspaceBackend> backend) {
    std::lock_guard lock(mutex_);
    backend_ = std::move(backend);
}

}  // namespace sys
