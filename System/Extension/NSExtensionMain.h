#pragma once

#include <functional>
#include <memory>
#include <string>

#include "System/Extension/NSExtensionContext.h"

namespace sys {

using NSExtensionPrincipalFactory = std::function<std::unique_ptr<NSExtensionRequestHandling>()>;

// Makes a principal class known by name, as the extension's Info.plist names it under
// NSExtension / NSExtensionPrincipalClass.
bool registerExtensionPrincipalClass(const std::string& name, NSExtensionPrincipalFactory factory);

// Runs once before a request that carries files begins, so that where the extension will
// put its results (the general pasteboard, for an action) gets ready while the files load.
void setExtensionRequestPreparation(std::function<void()> prepare);

// The extension's entry point. "--help" (or "-h") prints the usage and returns 0; "--" ends
// the options; any other argument that starts with "-" before it is a usage fault. Every
// other argument is a file: a path (relative to the current folder) or a file URL. The host
// builds one input item with one provider per file, creates the principal class, begins the request and runs the
// main run loop until the request ends. Returns 0 when the request completed, 1 when it was
// cancelled (the error's domain and code go to standard error), 2 on a usage or set-up fault.
int NSExtensionMain(int argc, char** argv);

}  // namespace sys
