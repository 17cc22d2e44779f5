#pragma once

#include <string>

#include "System/AppKit/WorkspaceBackend.h"

namespace sys {

// Hands URLs to the desktop's handler through xdg-open. The program is started directly, with
// the URL as its one argument: no shell ever sees the text. The child is reaped in the
// background, and a handler that fails is reported on standard error.
class XdgOpenWorkspace : public WorkspaceBackend {
public:
    // `program` is looked up in PATH when it holds no "/".
    explicit XdgOpenWorkspace(std::string program = "xdg-open");

    bool open(const URL& url) override;

private:
    std::string program_;
};

}  // namespace sys
