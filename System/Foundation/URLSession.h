#pragma once

#include <memory>

#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/URL.h"
#include "System/Foundation/URLRequest.h"
#include "System/Foundation/URLSessionConfiguration.h"
#include "System/Foundation/URLSessionDataTask.h"

namespace sys {

// HTTP and HTTPS transfers on libcurl. Only http and https are accepted, for the first
// request and for every redirect; certificates are verified.
class URLSession {
public:
    // The process-wide session with the default configuration.
    static URLSession& shared();

    explicit URLSession(URLSessionConfiguration configuration = URLSessionConfiguration::defaultConfiguration());

    const URLSessionConfiguration& configuration() const { return configuration_; }
    // The serial queue on which the completion handlers of this session run.
    const DispatchQueue& delegateQueue() const { return delegateQueue_; }

    // A GET of the URL, suspended until resume().
    std::shared_ptr<URLSessionDataTask> dataTask(const URL& url,
                                                 URLSessionDataTask::CompletionHandler handler) const;
    std::shared_ptr<URLSessionDataTask> dataTask(const URLRequest& request,
                                                 URLSessionDataTask::CompletionHandler handler) const;

private:
    URLSessionConfiguration configuration_;
    DispatchQueue delegateQueue_;
};

}  // namespace sys
