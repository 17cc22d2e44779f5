#pragma once

#include <cstddef>
#include <string>

#include "System/Foundation/URL.h"
#include "System/Foundation/URLSessionConfiguration.h"

namespace sys {

// How the updater reaches its server: HTTPS only, for the feed, the archive and every
// redirect, with the system's certificate authorities. Two settings of ours, for tests that
// serve updates from this machine, change that:
//  - CORVALE_UPDATER_TRUSTED_CERTIFICATES: a PEM file of the authorities to trust instead of
//    the system's;
//  - CORVALE_UPDATER_ALLOW_LOOPBACK_HTTP=1: plain HTTP to 127.0.0.1, ::1 or localhost too.
struct SUNetworkPolicy {
    std::string trustedCertificatesFile;
    bool allowsLoopbackHTTP = false;
    // Seconds without progress before a transfer fails.
    double timeoutInterval = 30;
    // Seconds a whole feed transfer may take, however steadily its bytes trickle in.
    double feedTransferInterval = 120;

    // The policy the environment sets; read at each call, so a test may change it.
    static SUNetworkPolicy standard();

    // Whether the updater may fetch `url` at all.
    bool permits(const URL& url) const;
    // The configuration of a session that keeps to the policy, redirects included.
    URLSessionConfiguration sessionConfiguration() const;
};

}  // namespace sys
