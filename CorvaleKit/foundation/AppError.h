#pragma once

#include <string>

#include "System/Foundation/Error.h"

namespace corvale {

// The kit's general error: one message, which is also its localized description.
class AppError : public sys::Error {
public:
    static constexpr const char* domainName = "CorvaleKit.AppError";

    explicit AppError(std::string message)
        : sys::Error(domainName, 1, {{sys::NSLocalizedDescriptionKey, message}}),
          message_(std::move(message)) {}

    const std::string& message() const { return message_; }
    std::string errorDescription() const { return message_; }
    std::string localizedDescription() const override { return message_; }

private:
    std::string message_;
};

}  // namespace corvale
