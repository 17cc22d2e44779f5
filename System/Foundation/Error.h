#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace sys {

inline constexpr const char* NSCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr const char* NSPOSIXErrorDomain = "NSPOSIXErrorDomain";
inline constexpr const char* NSURLErrorDomain = "NSURLErrorDomain";
inline constexpr const char* NSLocalizedDescriptionKey = "NSLocalizedDescription";
inline constexpr const char* NSFilePathErrorKey = "NSFilePath";
inline constexpr const char* NSUnderlyingErrorKey = "NSUnderlyingError";

// Cocoa error codes the layer reports.
inline constexpr long NSFileNoSuchFileError = 4;
inline constexpr long NSFileReadUnknownError = 256;
inline constexpr long NSFileReadNoPermissionError = 257;
inline constexpr long NSFileReadCorruptFileError = 259;
inline constexpr long NSFileReadNoSuchFileError = 260;
inline constexpr long NSFileReadTooLargeError = 263;
inline constexpr long NSFileWriteUnknownError = 512;
inline constexpr long NSFileWriteNoPermissionError = 513;
inline constexpr long NSFileWriteInvalidFileNameError = 514;
inline constexpr long NSFileWriteFileExistsError = 516;
inline constexpr long NSFileWriteOutOfSpaceError = 640;
inline constexpr long NSUserCancelledError = 3072;
inline constexpr long NSPropertyListReadCorruptError = 3840;
inline constexpr long NSPropertyListWriteInvalidError = 3851;
inline constexpr long NSFeatureUnsupportedError = 3328;

// An error with a domain, a code and user information; thrown by operations that fail and
// passed, as an ErrorPtr, to completion handlers.
class Error : public std::exception {
public:
    using UserInfo = std::map<std::string, std::string>;

    Error(std::string domain, long code, UserInfo userInfo = {});
    ~Error() override = default;

    const std::string& domain() const { return domain_; }
    long code() const { return code_; }
    const UserInfo& userInfo() const { return userInfo_; }

    // The user-info description when one was given, else the platform's generic sentence
    // naming the domain and code.
    virtual std::string localizedDescription() const;
    const char* what() const noexcept override;

    // An error whose description is the given text.
    static Error withDescription(std::string domain, long code, std::string description);
    // A POSIX errno turned into an error of NSPOSIXErrorDomain, naming the path involved.
    static Error posix(int errnoValue, const std::string& path = {});

private:
    std::string domain_;
    long code_;
    UserInfo userInfo_;
    mutable std::string what_;
};

using ErrorPtr = std::shared_ptr<const Error>;

template <class E>
ErrorPtr makeError(E error) {
    return std::make_shared<const E>(std::move(error));
}

}  // namespace sys
