/*
 * Builds the updater's network policy from two environment variables and applies it. permits()
 * judges a single address, and sessionConfiguration() hands the same scheme rule and certificate
 * file to a URL session.
 */
#include "System/Updater/SUNetworkPolicy.h"

#include <cstdlib>

#include "System/Foundation/StringUnicode.h"

namespace sys {

namespace {

bool isLoopback(const std::string& host) {
    // Both the bare and bracketed forms of ::1 are accepted; only "localhost" is compared without
    // regard to case.
    return host == "127.0.0.1" || host == "::1" || host == "[::1]" || lowercased(host) == "localhost";
}

}  // namespace

SUNetworkPolicy SUNetworkPolicy::standard() {
    SUNetworkPolicy policy;
    if (const char* file = std::getenv("CORVALE_UPDATER_TRUSTED_CERTIFICATES")) policy.trustedCertificatesFile = file;
    if (const char* loopback = std::getenv("CORVALE_UPDATER_ALLOW_LOOPBACK_HTTP"))
        policy.allowsLoopbackHTTP = std::string(loopback) == "1";
    return policy;
}

bool SUNetworkPolicy::permits(const URL& url) const {
    const std::string scheme = lowercased(url.scheme());
    const auto host = url.host();
    // An address without a host is refused whatever its scheme, so "https" alone is not enough.
    if (!host || host->empty()) return false;
    if (scheme == "https") return true;
    return scheme == "http" && allowsLoopbackHTTP && isLoopback(*host);
}

URLSessionConfiguration SUNetworkPolicy::sessionConfiguration() const {
    URLSessionConfiguration configuration;
    configuration.timeoutIntervalForRequest = timeoutInterval;
    // Without loopback HTTP the session lists "https" alone, so a redirect to plain http falls
    // outside the allowed schemes.
    configuration.allowedSchemes = allowsLoopbackHTTP ? std::vector<std::string>{"https", "http"}
                                                      : std::vector<std::string>{"https"};
    configuration.trustedCertificatesFile = trustedCertificatesFile;
    return configuration;
}

}  // namespace sys
