#pragma once

#include "System/Foundation/Error.h"

namespace corvale {

// Why the store version check could not answer: the store's answer is missing or not of
// the expected shape, or the running bundle lacks what the request needs.
class VersionError : public sys::Error {
public:
    enum class Kind { invalidResponse, invalidBundleInfo };
    static constexpr const char* domainName = "CorvaleKit.VersionError";

    static VersionError invalidResponse() { return VersionError(Kind::invalidResponse); }
    static VersionError invalidBundleInfo() { return VersionError(Kind::invalidBundleInfo); }

    Kind kind() const { return kind_; }

private:
    explicit VersionError(Kind kind) : sys::Error(domainName, static_cast<long>(kind)), kind_(kind) {}

    Kind kind_;
};

}  // namespace corvale
