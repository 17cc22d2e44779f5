#include "System/AppKit/NSWorkspace.h"

#include <cstdio>
#include <string>

#include "System/AppKit/PlatformIntegration.h"
#include "System/Dispatch/DispatchQueue.h"

namespace sys {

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
    return PlatformIntegration::current()->workspace();
}

}  // namespace sys
