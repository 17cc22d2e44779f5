#pragma once

#include "System/Foundation/Error.h"

#include <string>

namespace corvale {

// NSError(domain:code:localizedDescription:): an error whose user information holds the
// text under the localized-description key, and nothing else.
inline sys::Error nsError(std::string domain, long code, std::string localizedDescription) {
    return sys::Error::withDescription(std::move(domain), code, std::move(localizedDescription));
}

// The platform's description of an error object: domain, code, text and the rest of its
// user information.
inline std::string errorObjectDescription(const sys::Error& error) {
    std::string text = "Error Domain=" + error.domain() + " Code=" + std::to_string(error.code()) +
                       " \"" + error.localizedDescription() + "\"";
    std::string info;
    for (const auto& [key, value] : error.userInfo()) {
        if (key == sys::NSLocalizedDescriptionKey) continue;
        info += (info.empty() ? "" : ", ") + key + "=" + value;
    }
    if (!info.empty()) text += " UserInfo={" + info + "}";
    return text;
}

}  // namespace corvale
