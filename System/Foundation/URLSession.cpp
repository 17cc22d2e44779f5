/*
 * Hands out the process-wide session and makes its data tasks, each built from the request, the
 * session's configuration, its delegate queue and the handler, and each left suspended.
 */
#include "System/Foundation/URLSession.h"

namespace sys {

URLSession& URLSession::shared() {
    // Never destroyed: tasks may still report while the process exits.
    static auto* session = new URLSession();
    return *session;
}

URLSession::URLSession(URLSessionConfiguration configuration)
    : configuration_(std::move(configuration)), delegateQueue_("URLSession.delegateQueue") {}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(
    const URL& url, URLSessionDataTask::CompletionHandler handler) const {
    // The session's request timeout becomes the request's own, so the task's shorter-of-both rule
    // keeps that value.
    return dataTask(URLRequest(url, configuration_.timeoutIntervalForRequest), std::move(handler));
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(
    const URLRequest& request, URLSessionDataTask::CompletionHandler handler) const {
    return std::make_shared<URLSessionDataTask>(request, configuration_, delegateQueue_, std::move(handler));
}

}  // namespace sys
