#pragma once

#include "System/Foundation/Error.h"

#include <string>

namespace corvale {

// A plain text thrown as an error; its localized description is the text itself.
//     throw TextError("The folder is full");
class TextError : public sys::Error {
public:
    static constexpr const char* domainName = "CorvaleKit.TextError";

    explicit TextError(std::string text)
        : sys::Error(domainName, 1, {{sys::NSLocalizedDescriptionKey, std::move(text)}}) {}

    const std::string& text() const { return userInfo().at(sys::NSLocalizedDescriptionKey); }
};

}  // namespace corvale
