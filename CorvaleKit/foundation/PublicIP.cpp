/*
 * Starts one asynchronous GET on the shared URL session and turns its outcome into the
 * completion's two arguments. The reply lambda owns the completion and checks, in this order, a
 * transport error, an absent or empty body, and bytes that are not UTF-8. Each of these is
 * reported as a CustomError with no address. Only a body that passes all three checks is stripped
 * of blanks and handed over with a null error.
 */
#include "CorvaleKit/foundation/PublicIP.h"

#include <algorithm>

#include "CorvaleKit/foundation/CustomError.h"
#include "System/Base/Fatal.h"
#include "System/Foundation/StringUnicode.h"
#include "System/Foundation/URLSession.h"

namespace corvale {

namespace {

// An address is a few dozen bytes; anything near this is not an echo service's answer.
constexpr std::size_t kMaximumAnswer = 1024 * 1024;

}  // namespace

void getPublicIP(std::string_view url, PublicIPCompletion completion, double timeoutInterval) {
    const auto parsed = sys::URL::string(url);
    if (!parsed) sys::fatal("URL is not validate");

    sys::URLRequest request(*parsed, timeoutInterval);
    // Caps the body the session will accept, so a service that sends far more than an address
    // cannot make the reply grow without bound.
    request.maximumResponseSize = kMaximumAnswer;
    sys::URLSession::shared()
        .dataTask(request,
                  [completion = std::move(completion)](std::optional<sys::Data> data,
                                                       std::shared_ptr<const sys::HTTPURLResponse>,
                                                       sys::ErrorPtr error) {
                      // Each failure path calls the completion through return, so the lambda ends
                      // after exactly one call.
                      if (error) return completion(std::nullopt, sys::makeError(CustomError::error(error)));
                      if (!data || data->isEmpty()) return completion(std::nullopt, sys::makeError(CustomError::noData()));
                      std::string text = data->string();
                      if (!sys::isValidUTF8(text)) {
                          return completion(std::nullopt, sys::makeError(CustomError::undecodeable()));
                      }
                      // Byte by byte, so a CR LF pair goes too.
                      std::erase_if(text, [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; });
                      completion(std::move(text), nullptr);
                  })
        ->resume();
}

}  // namespace corvale
