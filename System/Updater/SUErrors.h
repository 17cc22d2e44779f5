#pragma once

namespace sys {

// The updater's errors: their domain and codes. The description of each says what went
// wrong in words a person can act on; a transfer or file error below it is kept under
// NSUnderlyingErrorKey (its description).
inline constexpr const char* SUSparkleErrorDomain = "SUSparkleErrorDomain";

inline constexpr long SUNoPublicKeyError = 1;           // the bundle has no "SUPublicEDKey"
inline constexpr long SUInvalidFeedURLError = 4;        // no feed address, or not a secure one
inline constexpr long SUAppcastParseError = 1000;       // the feed is not an appcast
inline constexpr long SUAppcastError = 1002;            // the feed could not be fetched
inline constexpr long SUTemporaryDirectoryError = 2000; // no room beside the bundle
inline constexpr long SUDownloadError = 2001;           // the archive could not be fetched whole
inline constexpr long SUUnarchivingError = 3000;        // the archive could not be unpacked safely
inline constexpr long SUSignatureError = 3001;          // unsigned, or the signature does not match
inline constexpr long SUValidationError = 3002;         // not this application, or no newer version
inline constexpr long SUFileCopyFailure = 4000;         // the new bundle could not be put in place
inline constexpr long SURelaunchError = 4004;           // installed, but could not be started
inline constexpr long SUInstallationCanceledError = 4007;

}  // namespace sys
