/*
 * Runs one HTTP transfer per data task through libcurl, which is loaded at run time. resume()
 * moves a suspended task to running and queues perform() on a global utility queue. transfer()
 * checks the URL's scheme, sets up a curl easy handle whose callbacks fill a Progress record, and
 * maps the result to a response or an NSURLErrorDomain error. complete() takes the handler at most
 * once under the lock, turns any outcome after cancel() into a cancellation, and posts the call to
 * the delegate queue. The cancelled_, received_ and expected_ atomics are shared between callers'
 * threads and the transfer's callbacks.
 */
#include "System/Foundation/URLSessionDataTask.h"

// Called through pointers: the type-checking macros would stand in for the functions.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <errno.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "System/Foundation/BundledModule.h"
#include "System/Foundation/URLError.h"

namespace sys {

namespace {

using Clock = std::chrono::steady_clock;

// libcurl and the many libraries it links (TLS, Kerberos, LDAP, SSH...) are opened on the
// first transfer, not when a program starts.
#define CORVALE_CURL_FUNCTIONS(F) \
    F(curl_global_init) F(curl_version_info) F(curl_easy_init) F(curl_easy_setopt) F(curl_easy_perform) \
    F(curl_easy_getinfo) F(curl_easy_cleanup) F(curl_slist_append) F(curl_slist_free_all)

// Has one member for each name in CORVALE_CURL_FUNCTIONS, bound from the library in the
// constructor.
struct Curl {
    CORVALE_CURL_FUNCTIONS(CORVALE_LIBRARY_FUNCTION)
    SystemLibrary library{CORVALE_CURL_SONAME};

    Curl() {
        CORVALE_CURL_FUNCTIONS(CORVALE_BIND_LIBRARY_FUNCTION)
        // curl_global_init is not safe to race; the first transfer makes this object, once.
        if (library.isLoaded()) curl_global_init(CURL_GLOBAL_DEFAULT);
    }

    // Null when libcurl cannot be used; `problem` says why.
    static const Curl* shared(std::string& problem) {
        // Because this is a static local, the constructor and its curl_global_init run once; a
        // failed load is kept, so later transfers get the same problem without a retry.
        static const Curl curl;
        problem = curl.library.problem();
        return curl.library.isLoaded() ? &curl : nullptr;
    }
};

std::string userAgent(const Curl& curl) {
    const curl_version_info_data* info = curl.curl_version_info(CURLVERSION_NOW);
    return std::string(program_invocation_short_name) + " libcurl/" + info->version;
}

// Converts seconds to libcurl's milliseconds. Zero, negative and NaN all fail seconds > 0 and give
// 1 ms. The cap of 2e9 ms keeps the value within a 32-bit long; the default resource interval of
// 604800 s gives 604800000 ms, well under it.
long milliseconds(double seconds) {
    if (!(seconds > 0)) return 1;
    return static_cast<long>(std::min(seconds * 1000.0, 2.0e9));
}

ErrorPtr urlError(long code, const std::string& description, const URL& url) {
    return makeError(Error(NSURLErrorDomain, code,
                           {{NSLocalizedDescriptionKey, description},
                            {NSURLErrorFailingURLStringErrorKey, url.absoluteString()}}));
}

// The cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The configuration's schemes that libcurl may use, as its comma-separated list; only http
// and https ever pass. Names are compared whole: "http" is not a part of "https".
std::string permittedSchemes(const std::vector<std::string>& allowed) {
    // Case is folded, and duplicates and other schemes are dropped in order: {"HTTPS", "ftp",
    // "https", "http"} gives "https,http". A list with nothing allowed gives "", which isPermitted
    // then never matches.
    std::vector<std::string> names;
    for (const auto& scheme : allowed) {
        std::string name = lowercased(scheme);
        if ((name != "http" && name != "https") || std::find(names.begin(), names.end(), name) != names.end())
            continue;
        names.push_back(std::move(name));
    }
    std::string list;
    for (const auto& name : names) list += (list.empty() ? "" : ",") + name;
    return list;
}

// A URL with no scheme or no host is refused. Otherwise each comma-separated piece [at, end) is
// compared with the whole scheme: with "https,http" and "http", the piece at 0..5 is "https" and
// fails, and the piece at 6..10 matches.
bool isPermitted(const URL& url, const std::string& schemes) {
    const std::string scheme = lowercased(url.scheme());
    if (scheme.empty() || !url.host().has_value()) return false;
    // The bound is at <= size so the piece after the last comma is still tested; at = end + 1 then
    // passes size and ends the loop.
    for (std::size_t at = 0; at <= schemes.size();) {
        const std::size_t end = std::min(schemes.find(',', at), schemes.size());
        if (schemes.compare(at, end - at, scheme) == 0 && end - at == scheme.size()) return true;
        at = end + 1;
    }
    return false;
}

// What the libcurl callbacks see of the running transfer.
struct Progress {
    // Points at the task's cancelled_ so a cancel() from another thread is seen here.
    const std::atomic<bool>* cancelled;
    // received and expected point at the task's atomics, so a progress display reads them while
    // the transfer runs.
    std::atomic<std::int64_t>* received;
    std::atomic<std::int64_t>* expected;
    // The largest body accepted, in bytes.
    std::size_t limit;
    std::chrono::milliseconds idleLimit;
    std::string body;
    // Set by onBody when it refuses data, so errorFor can tell an oversized body from a plain
    // write error.
    bool tooLarge = false;
    bool timedOut = false;
    // The byte counts from the last progress call; a change in either one counts as activity.
    curl_off_t lastDown = 0, lastUp = 0;
    Clock::time_point lastActivity = Clock::now();
    // Only the last response's headers, because onHeader clears them at each status line.
    HTTPURLResponse::Headers headers;
};

// The body never grows past limit, so limit - body.size() cannot wrap. With limit 100, body 90 and
// a chunk of 20, 20 > 10 refuses the chunk; CURL_WRITEFUNC_ERROR makes libcurl stop the transfer.
size_t onBody(char* bytes, size_t size, size_t count, void* context) {
    auto* progress = static_cast<Progress*>(context);
    const size_t n = size * count;
    if (n > progress->limit - progress->body.size()) {
        progress->tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    progress->body.append(bytes, n);
    return n;
}

// Trailing CR and LF are trimmed. The blank line that ends the headers, and lines with no colon or
// a colon first, are skipped. Leading blanks are removed from the value, and a value of only
// blanks becomes empty. Repeated names are joined: "Vary: a" then "Vary: b" gives "a, b".
size_t onHeader(char* bytes, size_t size, size_t count, void* context) {
    auto* progress = static_cast<Progress*>(context);
    const size_t n = size * count;
    std::string line(bytes, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Each response of a redirect chain starts with its status line: keep only the last.
    if (line.starts_with("HTTP/")) {
        progress->headers.clear();
    } else if (auto colon = line.find(':'); colon != std::string::npos && colon > 0) {
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        std::string name = line.substr(0, colon);
        auto [it, inserted] = progress->headers.emplace(name, value);
        if (!inserted) it->second += ", " + value;
    }
    return n;
}

// A nonzero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK; timedOut separates an idle
// timeout from a cancel for errorFor. With idleLimit 30000 ms, counters that stay unchanged for 31
// s fail the transfer, and any change restarts the clock.
int onProgress(void* context, curl_off_t downTotal, curl_off_t down, curl_off_t, curl_off_t up) {
    auto* progress = static_cast<Progress*>(context);
    if (progress->cancelled->load()) return 1;
    progress->received->store(static_cast<std::int64_t>(progress->body.size()));
    // A total of 0 means libcurl does not yet know the length, so expected stays -1 until a length
    // is known.
    if (downTotal > 0) progress->expected->store(downTotal);
    const auto now = Clock::now();
    if (down != progress->lastDown || up != progress->lastUp) {
        progress->lastDown = down;
        progress->lastUp = up;
        progress->lastActivity = now;
    } else if (now - progress->lastActivity > progress->idleLimit) {
        progress->timedOut = true;
        return 1;
    }
    return 0;
}

// The flags are checked before the code because an oversized body reaches libcurl as a write error
// and an idle timeout as a callback abort; going by the code alone would report them otherwise.
ErrorPtr errorFor(CURLcode code, const Progress& progress, const URL& url, const char* detail) {
    if (progress.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        return urlError(NSURLErrorDataLengthExceedsMaximum, "The resource exceeds the maximum size.", url);
    }
    if (progress.timedOut || code == CURLE_OPERATION_TIMEDOUT) {
        return urlError(NSURLErrorTimedOut, "The request timed out.", url);
    }
    switch (code) {
        case CURLE_ABORTED_BY_CALLBACK: return urlError(NSURLErrorCancelled, "cancelled", url);
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT: return urlError(NSURLErrorUnsupportedURL, "unsupported URL", url);
        case CURLE_COULDNT_RESOLVE_HOST:
            return urlError(NSURLErrorCannotFindHost,
                            "A server with the specified hostname could not be found.", url);
        case CURLE_COULDNT_CONNECT:
            return urlError(NSURLErrorCannotConnectToHost, "Could not connect to the server.", url);
        case CURLE_TOO_MANY_REDIRECTS:
            return urlError(NSURLErrorHTTPTooManyRedirects, "too many HTTP redirects", url);
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
            return urlError(NSURLErrorNetworkConnectionLost, "The network connection was lost.", url);
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING:
            return urlError(NSURLErrorBadServerResponse, "bad server response", url);
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
            return urlError(NSURLErrorSecureConnectionFailed,
                            "An SSL error has occurred and a secure connection to the server cannot be made.",
                            url);
        default: break;
    }
    std::string text = "An unknown error occurred.";
    // Codes not listed keep libcurl's own text, for example "An unknown error occurred. (detail)".
    if (detail != nullptr && *detail != '\0') text += std::string(" (") + detail + ")";
    return urlError(NSURLErrorUnknown, text, url);
}

}  // namespace

// Either data with a response, or an error. An all-empty Outcome is what perform() passes for a
// task cancelled before its transfer began.
struct URLSessionDataTask::Outcome {
    std::optional<Data> data;
    std::shared_ptr<const HTTPURLResponse> response;
    ErrorPtr error;
};

URLSessionDataTask::URLSessionDataTask(URLRequest request, URLSessionConfiguration configuration,
                                       DispatchQueue delegateQueue, CompletionHandler handler)
    : request_(std::move(request)),
      configuration_(std::move(configuration)),
      delegateQueue_(std::move(delegateQueue)),
      handler_(std::move(handler)) {}

URLSessionDataTask::State URLSessionDataTask::state() const {
    std::lock_guard guard(lock_);
    return state_;
}

// Only a suspended task starts; a second resume(), or one after cancel(), does nothing.
void URLSessionDataTask::resume() {
    {
        std::lock_guard guard(lock_);
        if (state_ != State::suspended) return;
        state_ = State::running;
    }
    // The captured shared pointer keeps the task alive until perform() ends even if the caller
    // drops it, so the task must be owned by a shared_ptr, as URLSession makes it.
    auto self = shared_from_this();
    DispatchQueue::global(QoS::utility).async([self] { self->perform(); });
}

// The state turns to canceling under the lock, so later cancels and resumes do nothing. Only a
// suspended task is completed here, since no transfer will ever run for it; a running one is
// stopped by onProgress.
void URLSessionDataTask::cancel() {
    bool neverStarted = false;
    {
        std::lock_guard guard(lock_);
        if (state_ == State::completed || state_ == State::canceling) return;
        neverStarted = state_ == State::suspended;
        state_ = State::canceling;
    }
    cancelled_ = true;
    // A running transfer notices the flag in its progress callback and reports itself.
    if (neverStarted) complete({std::nullopt, nullptr, urlError(NSURLErrorCancelled, "cancelled", request_.url)});
}

void URLSessionDataTask::perform() {
    // Cancelled before the transfer began: complete() turns the outcome into the error.
    if (cancelled_) return complete({});
    // The callbacks read cancelled_ during the transfer, and complete() checks it again
    // afterwards.
    complete(transfer());
}

URLSessionDataTask::Outcome URLSessionDataTask::transfer() {
    const URL& url = request_.url;
    // The scheme is checked before libcurl is loaded, so a refused URL never loads the library.
    const std::string schemes = permittedSchemes(configuration_.allowedSchemes);
    if (!isPermitted(url, schemes)) {
        return {std::nullopt, nullptr, urlError(NSURLErrorUnsupportedURL, "unsupported URL", url)};
    }

    std::string problem;
    const Curl* api = Curl::shared(problem);
    if (api == nullptr) {
        return {std::nullopt, nullptr, urlError(NSURLErrorCannotLoadFromNetwork, "The network library could not be loaded: " + problem, url)};
    }
    CURL* curl = api->curl_easy_init();
    if (curl == nullptr) {
        return {std::nullopt, nullptr, urlError(NSURLErrorUnknown, "An unknown error occurred.", url)};
    }
    curl_slist* headerList = nullptr;

    // The idle limit is the shorter of the two intervals: a request with 30 s under a session with
    // 60 s waits 30000 ms.
    const double idle = std::min(request_.timeoutInterval, configuration_.timeoutIntervalForRequest);
    // Positional, in the order of Progress's fields; the request's size limit wins over the
    // session's when set.
    Progress progress{&cancelled_, &received_, &expected_,
                      request_.maximumResponseSize.value_or(configuration_.maximumResponseSize),
                      std::chrono::milliseconds(milliseconds(idle)), {}, false, false, 0, 0, Clock::now(), {}};
    // libcurl writes its detail message here when a call fails; the buffer must last until
    // curl_easy_perform returns.
    char detail[CURL_ERROR_SIZE] = {};
    const std::string address = url.absoluteString();
    const std::string agent = userAgent(*api);

    api->curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    // The same list governs the first request and every redirect, so a redirect to a scheme
    // outside it fails.
    api->curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, schemes.c_str());
    api->curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, schemes.c_str());
    if (!configuration_.trustedCertificatesFile.empty()) {
        // Only these authorities: the system's folder of certificates is left out too.
        api->curl_easy_setopt(curl, CURLOPT_CAINFO, configuration_.trustedCertificatesFile.c_str());
        // Clearing the CA path leaves the PEM file as the only source of trust.
        api->curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    }
    api->curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // A seventeenth redirect fails with CURLE_TOO_MANY_REDIRECTS, which errorFor reports as
    // NSURLErrorHTTPTooManyRedirects.
    api->curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 16L);
    // libcurl then uses no signals for its timeouts, as transfers on background threads need.
    api->curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api->curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    api->curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
    // An empty string makes libcurl offer every encoding it supports and decode the body, so
    // onBody and the limit see decoded bytes.
    api->curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    api->curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(idle));
    api->curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, milliseconds(configuration_.timeoutIntervalForResource));
    // A length the server announces above the limit fails early with CURLE_FILESIZE_EXCEEDED; a
    // body without one is caught in onBody.
    api->curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(progress.limit));
    api->curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    api->curl_easy_setopt(curl, CURLOPT_WRITEDATA, &progress);
    api->curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    api->curl_easy_setopt(curl, CURLOPT_HEADERDATA, &progress);
    // Without this, libcurl never calls onProgress, and neither cancel nor the idle timeout would
    // work.
    api->curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    api->curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    api->curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);

    auto fields = configuration_.httpAdditionalHeaders;
    for (const auto& [name, value] : request_.allHTTPHeaderFields) fields[name] = value;
    for (const auto& [name, value] : fields) headerList = api->curl_slist_append(headerList, (name + ": " + value).c_str());
    if (headerList != nullptr) api->curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);

    // GET is libcurl's default; HEAD needs NOBODY so no body is awaited, and any other method word
    // is sent as given.
    if (request_.httpMethod == "HEAD") {
        api->curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (request_.httpMethod != "GET") {
        api->curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request_.httpMethod.c_str());
    }
    // The size is given explicitly so a body containing zero bytes is sent whole; libcurl reads it
    // from request_, which outlives the transfer.
    if (!request_.httpBody.isEmpty()) {
        api->curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.httpBody.count()));
        api->curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request_.httpBody.bytes());
    }

    const CURLcode code = api->curl_easy_perform(curl);
    Outcome outcome;
    // Any finished exchange is a response, including HTTP error statuses such as 404.
    if (code == CURLE_OK) {
        long status = 0;
        char* effective = nullptr;
        api->curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        // After redirects this is the final address; if it is absent or fails to parse, the
        // request's URL stands.
        api->curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
        URL finalURL = url;
        if (effective != nullptr) {
            if (auto parsed = URL::string(effective)) finalURL = *parsed;
        }
        outcome.response = std::make_shared<const HTTPURLResponse>(finalURL, status, std::move(progress.headers));
        received_.store(static_cast<std::int64_t>(progress.body.size()));
        outcome.data = Data(progress.body.data(), progress.body.size());
    } else {
        outcome.error = errorFor(code, progress, url, detail);
    }
    // The list and the handle are released on both paths, and the list may still be null.
    api->curl_slist_free_all(headerList);
    api->curl_easy_cleanup(curl);
    return outcome;
}

// handler_ is emptied under the lock, so only the first call delivers and a later one returns at
// once.
void URLSessionDataTask::complete(Outcome outcome) {
    CompletionHandler handler;
    {
        std::lock_guard guard(lock_);
        if (!handler_) return;
        handler = std::move(handler_);
        handler_ = nullptr;
        state_ = State::completed;
    }
    // A transfer that ran to its end, or never began, after cancel() reports as cancelled.
    if (cancelled_ && !outcome.error) {
        // Covers both a transfer that finished after cancel() and the empty Outcome from
        // perform().
        outcome = {std::nullopt, nullptr, urlError(NSURLErrorCancelled, "cancelled", request_.url)};
    }
    // The handler runs on the delegate queue, not on the transfer thread; the lambda is mutable so
    // the outcome can be moved into the call.
    delegateQueue_.async([handler = std::move(handler), outcome = std::move(outcome)]() mutable {
        handler(std::move(outcome.data), std::move(outcome.response), std::move(outcome.error));
    });
}

}  // namespace sys
