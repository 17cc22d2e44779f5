#pragma once

#include "System/Foundation/Error.h"

namespace corvale {

// Why an image's PNG writer failed before anything reached the file system.
class NSImageExtensionError : public sys::Error {
public:
    enum class Case { unwrappingPNGRepresentationFailed };

    static constexpr const char* domainName = "CorvaleKit.NSImageExtensionError";

    explicit NSImageExtensionError(Case value)
        : sys::Error(domainName, static_cast<long>(value) + 1,
                     {{sys::NSLocalizedDescriptionKey, "No PNG data could be made from the image."}}),
          case_(value) {}

    Case value() const { return case_; }
    bool operator==(const NSImageExtensionError& other) const { return case_ == other.case_; }

private:
    Case case_;
};

}  // namespace corvale
