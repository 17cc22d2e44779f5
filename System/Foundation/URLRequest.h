#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "System/Foundation/Data.h"
#include "System/Foundation/URL.h"

namespace sys {

// One HTTP request: what a data task sends.
struct URLRequest {
    explicit URLRequest(URL url, double timeoutInterval = 60) : url(std::move(url)), timeoutInterval(timeoutInterval) {}

    URL url;
    std::string httpMethod = "GET";
    std::map<std::string, std::string> allHTTPHeaderFields;
    Data httpBody;
    // Seconds without progress after which the request fails with NSURLErrorTimedOut.
    double timeoutInterval;
    // The most body bytes the caller accepts; the session's limit when not given.
    std::optional<std::size_t> maximumResponseSize;

    void setValue(std::string value, const std::string& field) { allHTTPHeaderFields[field] = std::move(value); }
};

}  // namespace sys
