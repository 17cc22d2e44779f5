/*
 * Defines the user-notification error domain, its numeric codes, and a helper that builds a
 * described error in that domain.
 */
#pragma once

#include <string>

#include "System/Foundation/Error.h"

namespace sys {

inline constexpr const char* UNErrorDomain = "UNErrorDomain";

// The platform's user-notification error codes.
struct UNErrorCode {
    static constexpr long notificationsNotAllowed = 1;
    static constexpr long attachmentInvalidURL = 100;
    static constexpr long attachmentUnrecognizedType = 101;
    static constexpr long attachmentInvalidFileSize = 102;
    static constexpr long attachmentNotInDataStore = 103;
    static constexpr long attachmentMoveIntoDataStoreFailed = 104;
    static constexpr long attachmentCorrupt = 105;
};

// The attachment and notification centre code builds its errors here, pairing UNErrorDomain with
// one of the codes above.
inline Error makeUNError(long code, std::string description) {
    return Error::withDescription(UNErrorDomain, code, std::move(description));
}

}  // namespace sys
