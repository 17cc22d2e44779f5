#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace sys {

// Settings shared by the tasks of one session.
struct URLSessionConfiguration {
    static URLSessionConfiguration defaultConfiguration() { return {}; }

    // Seconds without progress before a request fails (a request's own interval wins when
    // it is shorter).
    double timeoutIntervalForRequest = 60;
    // Seconds a whole transfer may take.
    double timeoutIntervalForResource = 7 * 24 * 3600;
    // Response bodies larger than this fail with NSURLErrorDataLengthExceedsMaximum, so a
    // hostile or broken server cannot make the process hold unbounded data.
    std::size_t maximumResponseSize = 64 * 1024 * 1024;
    std::map<std::string, std::string> httpAdditionalHeaders;
};

}  // namespace sys
