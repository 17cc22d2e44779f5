/*
 * Names the NSURLErrorDomain codes and the failing-URL user-info key that the data task puts on
 * its errors, so code handling them compares against these constants instead of bare numbers.
 */
#pragma once

namespace sys {

// Codes of NSURLErrorDomain that the URL session reports.
inline constexpr long NSURLErrorUnknown = -1;
inline constexpr long NSURLErrorCancelled = -999;
inline constexpr long NSURLErrorBadURL = -1000;
inline constexpr long NSURLErrorTimedOut = -1001;
inline constexpr long NSURLErrorUnsupportedURL = -1002;
inline constexpr long NSURLErrorCannotFindHost = -1003;
inline constexpr long NSURLErrorCannotConnectToHost = -1004;
inline constexpr long NSURLErrorNetworkConnectionLost = -1005;
inline constexpr long NSURLErrorHTTPTooManyRedirects = -1007;
inline constexpr long NSURLErrorBadServerResponse = -1011;
inline constexpr long NSURLErrorDataLengthExceedsMaximum = -1103;
inline constexpr long NSURLErrorCannotLoadFromNetwork = -2000;
inline constexpr long NSURLErrorSecureConnectionFailed = -1200;

// The data task's errors carry the request's absolute URL string under this key.
inline constexpr const char* NSURLErrorFailingURLStringErrorKey = "NSErrorFailingURLStringKey";

}  // namespace sys
