#pragma once

#include <string>
#include <vector>

#include "System/Foundation/Bundle.h"
#include "System/Foundation/Error.h"

namespace sys::detail {

// An error of the updater's domain with what went wrong in words a person can act on, and
// the description of what caused it, when something did.
Error updaterError(long code, const std::string& description, const ErrorPtr& underlying = nullptr);

// The person's language's text for `english` in the updater's strings table ("Sparkle") of
// `bundle` (the main bundle when null), with the arguments put in ("%@", "%1$@"); the English
// pattern where the table has none.
std::string localizedText(const std::string& english, const std::vector<std::string>& arguments = {},
                          const Bundle* bundle = nullptr);

// A text of the bundle's Info.plist; empty when missing or not a text.
std::string infoString(const Bundle& bundle, const std::string& key);

}  // namespace sys::detail
