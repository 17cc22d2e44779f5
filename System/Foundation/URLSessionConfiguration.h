#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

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
    // The schemes a request, and every redirect it follows, may use: {"https"} refuses plain
    // HTTP even when a server redirects there. Only http and https are ever accepted.
    std::vector<std::string> allowedSchemes = {"http", "https"};
    // A PEM file of the certificate authorities to trust in place of the system's store;
    // empty trusts the system's.
    std::string trustedCertificatesFile;
};

}  // namespace sys
