/*
 * Builds and describes sys::Error values: a description in the user info wins, otherwise a generic
 * sentence names the domain and code; posix turns an errno into a POSIX-domain error with strerror
 * text.
 */
#include "System/Foundation/Error.h"

#include <cstring>

namespace sys {

Error::Error(std::string domain, long code, UserInfo userInfo)
    : domain_(std::move(domain)), code_(code), userInfo_(std::move(userInfo)) {}

std::string Error::localizedDescription() const {
    // Error(NSPOSIXErrorDomain, 2) without a description reads "The operation couldn’t be
    // completed. (POSIX error 2.)".
    if (auto it = userInfo_.find(NSLocalizedDescriptionKey); it != userInfo_.end()) return it->second;
    std::string name = domain_;
    if (domain_ == NSCocoaErrorDomain) name = "Cocoa";
    else if (domain_ == NSPOSIXErrorDomain) name = "POSIX";
    return "The operation couldn\u2019t be completed. (" + name + " error " + std::to_string(code_) +
           ".)";
}

const char* Error::what() const noexcept {
    try {
        // The text is cached in what_ so the returned pointer lives until the error goes or what
        // is called again; if building it throws, the fixed "error" keeps what noexcept.
        what_ = localizedDescription();
    } catch (...) {
        return "error";
    }
    return what_.c_str();
}

Error Error::withDescription(std::string domain, long code, std::string description) {
    return Error(std::move(domain), code, {{NSLocalizedDescriptionKey, std::move(description)}});
}

Error Error::posix(int errnoValue, const std::string& path) {
    UserInfo info{{NSLocalizedDescriptionKey, std::strerror(errnoValue)}};
    // With a path, the description becomes the strerror text, ": " and the path, and the path is
    // also kept under NSFilePathErrorKey.
    if (!path.empty()) {
        info[NSFilePathErrorKey] = path;
        info[NSLocalizedDescriptionKey] = std::string(std::strerror(errnoValue)) + ": " + path;
    }
    return Error(NSPOSIXErrorDomain, errnoValue, std::move(info));
}

}  // namespace sys
