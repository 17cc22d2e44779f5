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

// The extension's entry point. Each argument is a file path; the host builds one input item
// with one provider per path, creates the principal class, begins the request and runs the
// main run loop until the request ends. Returns 0 when the request completed, 1 when it was
// cancelled (the error's domain and code go to standard error), 2 on a usage or set-up fault.
int NSExtensionMain(int argc, char** argv);

}  // namespace sys
