#include "System/Foundation/URLSession.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/URLError.h"
#include "tests/support/LoopbackHTTPServer.h"
#include "tests/support/TestCertificateAuthority.h"

using corvale::test::LoopbackHTTPServer;
using sys::URL;
using sys::URLRequest;
using sys::URLSession;
using Response = LoopbackHTTPServer::Response;

namespace {

using namespace std::chrono_literals;

// What a completion handler received, waited for with a bound.
class Outcome {
public:
    sys::URLSessionDataTask::CompletionHandler handler() {
        return [this](std::optional<sys::Data> data, std::shared_ptr<const sys::HTTPURLResponse> response,
                      sys::ErrorPtr error) {
            std::lock_guard guard(lock_);
            data_ = std::move(data);
            response_ = std::move(response);
            error_ = std::move(error);
            onMainThread_ = sys::DispatchQueue::isMainThread();
            ++calls_;
            changed_.notify_all();
        };
    }
    bool wait(std::chrono::seconds bound = 20s) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, bound, [&] { return calls_ > 0; });
    }
    std::string body() const { return data_ ? data_->string() : "(no data)"; }
    long errorCode() const { return error_ ? error_->code() : 0; }

    std::optional<sys::Data> data_;
    std::shared_ptr<const sys::HTTPURLResponse> response_;
    sys::ErrorPtr error_;
    bool onMainThread_ = true;
    int calls_ = 0;

private:
    std::mutex lock_;
    std::condition_variable changed_;
};

URL url(const std::string& text) { return *URL::string(text); }

TEST(URLSession, GetDeliversBodyStatusAndHeadersOffTheMainThread) {
    LoopbackHTTPServer::Request seen;
    LoopbackHTTPServer server([&](const LoopbackHTTPServer::Request& request) {
        seen = request;
        Response response{.status = 200, .body = "203.0.113.7\n"};
        response.headers = {{"Content-Type", "text/plain; charset=utf-8"}, {"X-Echo", "yes"}};
        return response;
    });
    Outcome outcome;
    auto task = URLSession::shared().dataTask(url(server.url("/ip?x=1")), outcome.handler());
    EXPECT_EQ(task->state(), sys::URLSessionDataTask::State::suspended);
    EXPECT_EQ(server.requestCount(), 0);  // nothing happens before resume()
    task->resume();
    ASSERT_TRUE(outcome.wait());

    EXPECT_EQ(outcome.error_, nullptr);
    EXPECT_EQ(outcome.body(), "203.0.113.7\n");
    ASSERT_TRUE(outcome.response_);
    EXPECT_EQ(outcome.response_->statusCode(), 200);
    EXPECT_EQ(outcome.response_->value("x-echo"), "yes");
    EXPECT_EQ(outcome.response_->mimeType(), "text/plain");
    EXPECT_EQ(outcome.response_->expectedContentLength(), 12);
    EXPECT_FALSE(outcome.onMainThread_);
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.target, "/ip?x=1");
    EXPECT_EQ(task->state(), sys::URLSessionDataTask::State::completed);
}

TEST(URLSession, StatusesAreResponsesAndEmptyBodiesAreEmptyData) {
    struct Case {
        Response response;
        long status;
        std::string body;
    };
    const Case cases[] = {
        {{.status = 404, .body = "Not Found here"}, 404, "Not Found here"},
        {{.status = 500, .body = ""}, 500, ""},
        {{.status = 204}, 204, ""},
        {{.status = 200, .body = "until close", .contentLength = false}, 200, "until close"},
    };
    for (const auto& c : cases) {
        LoopbackHTTPServer server([&](const auto&) { return c.response; });
        Outcome outcome;
        URLSession::shared().dataTask(url(server.url()), outcome.handler())->resume();
        ASSERT_TRUE(outcome.wait());
        EXPECT_EQ(outcome.error_, nullptr) << c.status;
        ASSERT_TRUE(outcome.data_.has_value()) << c.status;
        EXPECT_EQ(outcome.body(), c.body);
        EXPECT_EQ(outcome.response_->statusCode(), c.status);
    }
}

TEST(URLSession, RedirectsAreFollowedOnlyToHTTP) {
    LoopbackHTTPServer server([&](const LoopbackHTTPServer::Request& request) {
        if (request.target == "/old") return Response{.status = 302, .headers = {{"Location", "/new"}}};
        if (request.target == "/file") {
            return Response{.status = 302, .headers = {{"Location", "file:///etc/passwd"}}};
        }
        return Response{.body = "moved here"};
    });
    Outcome moved;
    URLSession::shared().dataTask(url(server.url("/old")), moved.handler())->resume();
    ASSERT_TRUE(moved.wait());
    EXPECT_EQ(moved.body(), "moved here");
    EXPECT_EQ(moved.response_->url().path(), "/new");

    Outcome escaped;
    URLSession::shared().dataTask(url(server.url("/file")), escaped.handler())->resume();
    ASSERT_TRUE(escaped.wait());
    EXPECT_EQ(escaped.errorCode(), sys::NSURLErrorUnsupportedURL);
    EXPECT_FALSE(escaped.data_.has_value());
}

TEST(URLSession, ASessionKeptToHTTPSRefusesPlainHTTPAndRedirectsToIt) {
    corvale::test::TestCertificateAuthority authority;
    const auto trusted =
        std::filesystem::temp_directory_path() / ("corvale-authority-" + std::to_string(::getpid()) + ".pem");
    authority.writeCertificate(trusted);
    LoopbackHTTPServer plain([](const LoopbackHTTPServer::Request&) { return Response{.body = "plain"}; });
    LoopbackHTTPServer secure([&](const LoopbackHTTPServer::Request& request) {
        if (request.target == "/down") return Response{.status = 302, .headers = {{"Location", plain.url("/")}}};
        return Response{.body = "secure"};
    }, authority.serverTransport());
    sys::URLSessionConfiguration configuration;
    configuration.allowedSchemes = {"https"};
    configuration.trustedCertificatesFile = trusted.string();
    URLSession session(configuration);

    struct Case {
        const char* label;
        std::string address;
        long error;
        const char* body;
    };
    const Case cases[] = {
        {"HTTPS with the trusted authority", secure.url("/"), 0, "secure"},
        {"plain HTTP", plain.url("/"), sys::NSURLErrorUnsupportedURL, nullptr},
        {"a redirect to plain HTTP", secure.url("/down"), sys::NSURLErrorUnsupportedURL, nullptr},
    };
    for (const auto& c : cases) {
        Outcome outcome;
        session.dataTask(url(c.address), outcome.handler())->resume();
        ASSERT_TRUE(outcome.wait()) << c.label;
        EXPECT_EQ(outcome.errorCode(), c.error) << c.label;
        if (c.body) {
            EXPECT_EQ(outcome.body(), c.body) << c.label;
        }
    }
    EXPECT_EQ(plain.requestCount(), 0);

    // Another authority's server is refused, and so is ours without the setting.
    corvale::test::TestCertificateAuthority stranger("Stranger");
    LoopbackHTTPServer unknown([](const LoopbackHTTPServer::Request&) { return Response{}; },
                               stranger.serverTransport());
    for (auto* target : {&unknown, &secure}) {
        Outcome outcome;
        (target == &unknown ? session : URLSession::shared())
            .dataTask(url(target->url("/")), outcome.handler())
            ->resume();
        ASSERT_TRUE(outcome.wait());
        EXPECT_EQ(outcome.errorCode(), sys::NSURLErrorSecureConnectionFailed);
    }
    std::filesystem::remove(trusted);
}

TEST(URLSession, AllowedSchemesAreComparedAsWholeNames) {
    LoopbackHTTPServer plain([](const LoopbackHTTPServer::Request&) { return Response{.body = "plain"}; });
    struct Case {
        const char* label;
        std::vector<std::string> schemes;
        bool fetched;
    };
    const Case cases[] = {
        {"https before http", {"https", "http"}, true},
        {"http before https", {"http", "https"}, true},
        {"in capitals", {"HTTPS", "Http"}, true},
        {"an unknown scheme beside it", {"ftp", "http"}, true},
        {"https only", {"https"}, false},
        {"a name that only contains http", {"xhttp", "https"}, false},
    };
    for (const auto& c : cases) {
        sys::URLSessionConfiguration configuration;
        configuration.allowedSchemes = c.schemes;
        Outcome outcome;
        URLSession(configuration).dataTask(url(plain.url("/")), outcome.handler())->resume();
        ASSERT_TRUE(outcome.wait()) << c.label;
        EXPECT_EQ(outcome.errorCode(), c.fetched ? 0 : sys::NSURLErrorUnsupportedURL) << c.label;
        if (c.fetched) {
            EXPECT_EQ(outcome.body(), "plain") << c.label;
        }
    }
}

TEST(URLSession, ATaskCountsTheBytesItReceived) {
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request&) { return Response{.streamBytes = 300000}; });
    Outcome outcome;
    auto task = URLSession::shared().dataTask(url(server.url("/")), outcome.handler());
    EXPECT_EQ(task->countOfBytesReceived(), 0);
    EXPECT_EQ(task->countOfBytesExpectedToReceive(), -1);
    task->resume();
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(task->countOfBytesReceived(), 300000);
    EXPECT_EQ(task->countOfBytesExpectedToReceive(), 300000);
}

TEST(URLSession, FailuresComeAsURLErrorsWithoutData) {
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request& request) {
        if (request.target == "/hang") return Response{.hang = true};
        if (request.target == "/close") return Response{.closeWithoutAnswer = true};
        if (request.target == "/huge") return Response{.streamBytes = 4 * 1024 * 1024};
        return Response{.contentLength = false, .streamBytes = 4 * 1024 * 1024};  // no length announced
    });
    const std::string refused = "http://127.0.0.1:" + std::to_string(LoopbackHTTPServer::closedPort()) + "/";
    struct Case {
        const char* what;
        std::string address;
        long code;
        const char* description;
    };
    const Case cases[] = {
        {"silent server", server.url("/hang"), sys::NSURLErrorTimedOut, "The request timed out."},
        {"closed without answer", server.url("/close"), sys::NSURLErrorNetworkConnectionLost,
         "The network connection was lost."},
        {"announced oversized body", server.url("/huge"), sys::NSURLErrorDataLengthExceedsMaximum,
         "The resource exceeds the maximum size."},
        {"streamed oversized body", server.url("/stream"), sys::NSURLErrorDataLengthExceedsMaximum,
         "The resource exceeds the maximum size."},
        {"refused connection", refused, sys::NSURLErrorCannotConnectToHost, "Could not connect to the server."},
        {"file scheme", "file:///etc/passwd", sys::NSURLErrorUnsupportedURL, "unsupported URL"},
        {"ftp scheme", "ftp://127.0.0.1/", sys::NSURLErrorUnsupportedURL, "unsupported URL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        URLRequest request(url(c.address), 1.0);
        request.maximumResponseSize = 1024 * 1024;
        Outcome outcome;
        URLSession::shared().dataTask(request, outcome.handler())->resume();
        ASSERT_TRUE(outcome.wait());
        EXPECT_EQ(outcome.calls_, 1);
        EXPECT_FALSE(outcome.data_.has_value());
        EXPECT_EQ(outcome.response_, nullptr);
        ASSERT_NE(outcome.error_, nullptr);
        EXPECT_EQ(outcome.error_->domain(), sys::NSURLErrorDomain);
        EXPECT_EQ(outcome.error_->code(), c.code);
        EXPECT_EQ(outcome.error_->localizedDescription(), c.description);
    }
}

TEST(URLSession, CancelReportsOnceWhetherRunningOrNotStarted) {
    LoopbackHTTPServer server([](const auto&) { return Response{.hang = true}; });

    Outcome running;
    auto task = URLSession::shared().dataTask(url(server.url()), running.handler());
    task->resume();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (server.requestCount() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(server.requestCount(), 1);
    task->cancel();
    ASSERT_TRUE(running.wait());
    EXPECT_EQ(running.errorCode(), sys::NSURLErrorCancelled);

    Outcome suspended;
    auto idle = URLSession::shared().dataTask(url(server.url()), suspended.handler());
    idle->cancel();
    idle->resume();  // too late: nothing is sent
    idle->cancel();
    ASSERT_TRUE(suspended.wait());
    EXPECT_EQ(suspended.errorCode(), sys::NSURLErrorCancelled);
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(suspended.calls_, 1);
    EXPECT_EQ(idle->state(), sys::URLSessionDataTask::State::completed);
}

TEST(URLSession, ManyTasksAtOnceAllComplete) {
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request& request) {
        return Response{.body = request.target};
    });
    std::vector<Outcome> outcomes(16);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        URLSession::shared().dataTask(url(server.url("/" + std::to_string(i))), outcomes[i].handler())->resume();
    }
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        ASSERT_TRUE(outcomes[i].wait());
        EXPECT_EQ(outcomes[i].body(), "/" + std::to_string(i));
    }
}

}  // namespace
