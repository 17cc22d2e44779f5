#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "System/Foundation/Error.h"

namespace corvale {

using PublicIPCompletion = std::function<void(std::optional<std::string> address, sys::ErrorPtr error)>;

// Fetches an IP-echo service once (a GET on the shared URL session) and hands back its
// answer with every blank, tab, carriage return and line feed removed. The completion runs
// exactly once, on the session's queue (not the main thread), with either the text or a
// CustomError. The HTTP status is not examined: whatever body comes back is the answer.
// Answers over 1 MiB are refused. A URL text that does not parse stops the process: the
// service URLs are the program's own.
void getPublicIP(std::string_view url, PublicIPCompletion completion, double timeoutInterval = 60);

}  // namespace corvale
