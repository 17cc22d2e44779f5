#pragma once

#include "System/Foundation/Error.h"

#include <string>

namespace corvale {

// NSError(domain:code:localizedDescription:): an error whose user information holds the
// text under the localized-description key, and nothing else.
inline sys::Error nsError(std::string domain, long code, std::string localizedDescription) {
    return sys::Error::withDescription(std::move(domain), code, std::move(localizedDescription));
}

}  // namespace corvale
