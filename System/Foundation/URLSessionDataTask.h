#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/Data.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/HTTPURLResponse.h"
#include "System/Foundation/URLRequest.h"
#include "System/Foundation/URLSessionConfiguration.h"

namespace sys {

// One request and its completion handler. Created suspended by a URLSession; resume()
// starts the transfer on a background thread. The handler runs exactly once, on the
// session's delegate queue: with the body and response, or with an error of
// NSURLErrorDomain (and no data) when the transfer failed or was cancelled. HTTP error
// statuses are responses, not errors.
class URLSessionDataTask : public std::enable_shared_from_this<URLSessionDataTask> {
public:
    using CompletionHandler =
        std::function<void(std::optional<Data>, std::shared_ptr<const HTTPURLResponse>, ErrorPtr)>;
    enum class State { running, suspended, canceling, completed };

    URLSessionDataTask(URLRequest request, URLSessionConfiguration configuration,
                       DispatchQueue delegateQueue, CompletionHandler handler);

    void resume();
    // Stops the transfer; the handler gets NSURLErrorCancelled unless it already ran.
    void cancel();
    State state() const;
    const URLRequest& originalRequest() const { return request_; }

    // Body bytes received so far, and the length the server announced (-1 while unknown);
    // readable from any thread while the transfer runs, for a progress display.
    std::int64_t countOfBytesReceived() const { return received_.load(); }
    std::int64_t countOfBytesExpectedToReceive() const { return expected_.load(); }

private:
    struct Outcome;
    void perform();
    Outcome transfer();
    void complete(Outcome outcome);

    const URLRequest request_;
    const URLSessionConfiguration configuration_;
    DispatchQueue delegateQueue_;
    mutable std::mutex lock_;
    CompletionHandler handler_;  // emptied when it is handed over
    State state_ = State::suspended;
    std::atomic<bool> cancelled_{false};
    std::atomic<std::int64_t> received_{0};
    std::atomic<std::int64_t> expected_{-1};
};

}  // namespace sys
