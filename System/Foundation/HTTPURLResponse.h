#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "System/Foundation/URL.h"

namespace sys {

// The status and headers of an HTTP response (of the last one, after redirects).
class HTTPURLResponse {
public:
    using Headers = std::map<std::string, std::string>;

    HTTPURLResponse(URL url, long statusCode, Headers headers)
        : url_(std::move(url)), statusCode_(statusCode), headers_(std::move(headers)) {}

    const URL& url() const { return url_; }
    long statusCode() const { return statusCode_; }
    const Headers& allHeaderFields() const { return headers_; }
    // Header names compare without regard to case.
    std::optional<std::string> value(const std::string& forHTTPHeaderField) const;
    // The Content-Type without parameters, lower-cased.
    std::optional<std::string> mimeType() const;
    // Content-Length, or -1 when the server gave none.
    std::int64_t expectedContentLength() const;

private:
    URL url_;
    long statusCode_;
    Headers headers_;
};

}  // namespace sys
