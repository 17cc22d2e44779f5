/*
 * Tests getPublicIP, which fetches a URL and passes the body stripped of whitespace, or an error,
 * to a completion. It also tests PublicIPAPIURLs, the built-in service lists whose addresses the
 * defaults can override. Servers run on loopback through LoopbackHTTPServer, so no request leaves
 * the machine. Answers gathers completions from any thread under a mutex and lets a test block
 * until a count has arrived. Each lookup gets its own slot, so a repeated or missing call shows
 * up. Tests that touch defaults run in TempHome, so each starts with fresh standard defaults.
 */
#include "CorvaleKit/foundation/PublicIP.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CorvaleKit/foundation/CustomError.h"
#include "CorvaleKit/foundation/PublicIPAPIURLs.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/URL.h"
#include "System/Foundation/URLError.h"
#include "System/Foundation/UserDefaults.h"
#include "tests/support/LoopbackHTTPServer.h"
#include "tests/support/TempHome.h"

using corvale::CustomError;
using corvale::PublicIPAPIURLs;
using corvale::test::LoopbackHTTPServer;
using Response = LoopbackHTTPServer::Response;

namespace {

using namespace std::chrono_literals;

// Collects the answers of any number of lookups; waits, with a bound, for a count.
class Answers {
public:
    // One completion call: the address and error as passed, plus whether it ran on the main
    // thread.
    struct Answer {
        std::optional<std::string> address;
        sys::ErrorPtr error;
        bool onMainThread;
    };
    // Returns a callback tied to one slot. It captures this, so the Answers must outlive every
    // lookup using it. The resize grows the outer vector only as needed, so slots can answer in
    // any order: slot 4 arriving when two slots exist makes five.
    corvale::PublicIPCompletion completion(std::size_t slot) {
        return [this, slot](std::optional<std::string> address, sys::ErrorPtr error) {
            std::lock_guard guard(lock_);
            answers_.resize(std::max(answers_.size(), slot + 1));
            answers_[slot].push_back({std::move(address), std::move(error), sys::DispatchQueue::isMainThread()});
            ++count_;
            changed_.notify_all();
        };
    }
    // Waits up to 30 seconds until at least count answers have come in, across all slots. It
    // returns false on timeout, so the test fails instead of hanging. The predicate covers
    // spurious wakeups.
    bool waitFor(std::size_t count) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, 30s, [&] { return count_ >= count; });
    }
    // Every slot answered exactly once.
    const Answer& at(std::size_t slot) const {
        // The total count cannot tell a slot that answered twice from one that never answered, so
        // this check catches both per slot.
        EXPECT_EQ(answers_.at(slot).size(), 1u) << "answers for lookup " << slot;
        return answers_.at(slot).front();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::vector<Answer>> answers_;
    std::size_t count_ = 0;
};

// Returns null when there is no error or when the error is not a CustomError.
const CustomError* customError(const sys::ErrorPtr& error) { return dynamic_cast<const CustomError*>(error.get()); }

TEST(PublicIP, AnswersLoseEveryBlankAndLineBreak) {
    struct Case {
        const char* what;
        Response response;
        std::optional<std::string> address;
        std::optional<CustomError::Kind> kind;
        const char* description;
    };
    // Stripping removes every whitespace character, not only those at the ends. A 404 body is
    // still taken as the address, and inner blanks vanish. The failures map to CustomError kinds:
    // an empty body, bytes that are not UTF-8, a 3 MiB stream over the size limit, and a server
    // that never answers.
    const Case cases[] = {
        {"address and line feed", {.body = "203.0.113.7\n"}, "203.0.113.7", std::nullopt, nullptr},
        {"CR LF ending", {.body = "2001:db8::1\r\n"}, "2001:db8::1", std::nullopt, nullptr},
        {"blanks and tabs around", {.body = " \t198.51.100.2 \t\n"}, "198.51.100.2", std::nullopt, nullptr},
        {"error page with status 404", {.status = 404, .body = "Not Found\r\n"}, "NotFound", std::nullopt, nullptr},
        {"blanks inside", {.body = "<h1> Bad gateway </h1>"}, "<h1>Badgateway</h1>", std::nullopt, nullptr},
        {"empty body", {.body = ""}, std::nullopt, CustomError::Kind::noData, "No data response."},
        {"bytes that are not UTF-8", {.body = "\xff\xfe\x01"}, std::nullopt, CustomError::Kind::undecodeable,
         "Data undecodeable."},
        {"oversized body", {.streamBytes = 3 * 1024 * 1024}, std::nullopt, CustomError::Kind::error,
         "The resource exceeds the maximum size."},
        {"silent server", {.hang = true}, std::nullopt, CustomError::Kind::error, "The request timed out."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh server for each case, returning that case's response to any request.
        LoopbackHTTPServer server([&](const auto&) { return c.response; });
        Answers answers;
        corvale::getPublicIP(server.url("/ip"), answers.completion(0), 1.0);
        ASSERT_TRUE(answers.waitFor(1));
        const auto& answer = answers.at(0);
        // The completion must not run on the main thread.
        EXPECT_FALSE(answer.onMainThread);
        EXPECT_EQ(answer.address, c.address);
        if (!c.kind) {
            EXPECT_EQ(answer.error, nullptr);
            continue;
        }
        ASSERT_NE(customError(answer.error), nullptr);
        EXPECT_EQ(customError(answer.error)->kind(), *c.kind);
        EXPECT_EQ(answer.error->localizedDescription(), c.description);
    }
}

TEST(PublicIP, TransportErrorsCarryTheUnderlyingError) {
    Answers answers;
    // closedPort gives a loopback port with nothing listening. The refused connection arrives as a
    // CustomError that wraps the transport error and reuses its description.
    corvale::getPublicIP("http://127.0.0.1:" + std::to_string(LoopbackHTTPServer::closedPort()) + "/",
                         answers.completion(0));
    ASSERT_TRUE(answers.waitFor(1));
    const CustomError* error = customError(answers.at(0).error);
    ASSERT_NE(error, nullptr);
    ASSERT_NE(error->underlying(), nullptr);
    EXPECT_EQ(error->underlying()->code(), sys::NSURLErrorCannotConnectToHost);
    EXPECT_EQ(error->localizedDescription(), error->underlying()->localizedDescription());
}

TEST(PublicIPDeathTest, UnparsableURLTextStopsTheProcess) {
    // In the threadsafe style, the death test runs in a newly started copy of the process rather
    // than a fork of one that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Text that is not a URL ends the process with this message; the completion is never called.
    EXPECT_DEATH(corvale::getPublicIP("not a url", [](auto, auto) {}), "URL is not validate");
}

// The home resets the standard defaults when it ends, so each test starts afresh.
using PublicIPServices = corvale::test::TempHome;

TEST_F(PublicIPServices, BuiltInListsAreHTTPSAndRoundTripTheirRawValues) {
    // A generic check for one service enum, whose type comes from the list's value_type. It checks
    // the count, the https prefix, the raw value round trip, and that an unknown address maps to
    // no case.
    const auto check = [](auto cases, std::size_t count) {
        using Service = typename decltype(cases)::value_type;
        EXPECT_EQ(cases.size(), count);
        for (Service service : cases) {
            const std::string url = PublicIPAPIURLs::rawValue(service);
            EXPECT_TRUE(url.starts_with("https://")) << url;
            EXPECT_EQ(PublicIPAPIURLs::fromRawValue<Service>(url), service);
        }
        EXPECT_FALSE(PublicIPAPIURLs::fromRawValue<Service>("https://example.invalid/ip"));
    };
    // The counts 5, 8 and 6 add up to the 19 services the failure test below expects.
    check(PublicIPAPIURLs::allCases<PublicIPAPIURLs::Hybrid>(), 5);
    check(PublicIPAPIURLs::allCases<PublicIPAPIURLs::IPv4>(), 8);
    check(PublicIPAPIURLs::allCases<PublicIPAPIURLs::IPv6>(), 6);
}

TEST_F(PublicIPServices, ConfiguredServicesReplaceTheBuiltInOnesWhenValid) {
    const std::string builtInSecond = PublicIPAPIURLs::rawValue(PublicIPAPIURLs::Hybrid::icanhazip);
    // A defaults array overrides a list's addresses in order. The first entry replaces the first
    // service's address. The second entry is a file URL, so the second service keeps its built-in
    // address.
    sys::UserDefaults::standard().setObject(
        sys::PlistArray{sys::PropertyList("http://127.0.0.1:9/a"), sys::PropertyList("file:///etc/passwd")},
        PublicIPAPIURLs::hybridKey);
    // The lookup by address follows the override too, so the configured URL names the first
    // service.
    EXPECT_EQ(PublicIPAPIURLs::rawValue(PublicIPAPIURLs::Hybrid::ipify), "http://127.0.0.1:9/a");
    EXPECT_EQ(PublicIPAPIURLs::fromRawValue<PublicIPAPIURLs::Hybrid>("http://127.0.0.1:9/a"),
              PublicIPAPIURLs::Hybrid::ipify);
    // Not an http(s) URL, or no entry at all: the built-in address stays.
    EXPECT_EQ(PublicIPAPIURLs::rawValue(PublicIPAPIURLs::Hybrid::icanhazip), builtInSecond);
    // A service with no entry in the array keeps its built-in https address.
    EXPECT_TRUE(PublicIPAPIURLs::rawValue(PublicIPAPIURLs::Hybrid::mullvad).starts_with("https://"));
}

TEST_F(PublicIPServices, EveryServiceFailingGivesEveryCallerOneError) {
    // Each list pointed at loopback: one failing server, one closed port, one empty answer.
    LoopbackHTTPServer broken([](const LoopbackHTTPServer::Request& request) {
        // A 503 with no body. The 404 case above shows a status alone does not fail a lookup, so
        // here the empty body is what fails.
        if (request.target == "/empty") return Response{.status = 503};
        // Other paths get the connection closed with no answer at all, which fails at the
        // transport level.
        return Response{.closeWithoutAnswer = true};
    });
    const std::string refused = "http://127.0.0.1:" + std::to_string(LoopbackHTTPServer::closedPort()) + "/";
    const std::vector<std::string> urls{broken.url("/close"), refused, broken.url("/empty")};
    sys::PlistArray list;
    // Eight entries cycle through the three failure URLs by i % 3: close, refused, empty, close,
    // and so on. Eight is the longest list, so no service keeps a built-in address.
    for (std::size_t i = 0; i < 8; ++i) list.emplace_back(urls[i % urls.size()]);
    for (const char* key : {PublicIPAPIURLs::hybridKey, PublicIPAPIURLs::ipv4Key, PublicIPAPIURLs::ipv6Key}) {
        sys::UserDefaults::standard().setObject(list, key);
    }

    std::vector<std::string> services;
    for (auto s : PublicIPAPIURLs::allCases<PublicIPAPIURLs::Hybrid>()) services.push_back(PublicIPAPIURLs::rawValue(s));
    for (auto s : PublicIPAPIURLs::allCases<PublicIPAPIURLs::IPv4>()) services.push_back(PublicIPAPIURLs::rawValue(s));
    for (auto s : PublicIPAPIURLs::allCases<PublicIPAPIURLs::IPv6>()) services.push_back(PublicIPAPIURLs::rawValue(s));
    ASSERT_EQ(services.size(), 19u);

    Answers answers;
    for (std::size_t i = 0; i < services.size(); ++i) {
        // Stops the test before any lookup could reach a real service if an override did not
        // apply.
        ASSERT_TRUE(services[i].starts_with("http://127.0.0.1:")) << services[i];
        // All 19 lookups start at once, each with its own slot.
        corvale::getPublicIP(services[i], answers.completion(i), 5.0);
    }
    ASSERT_TRUE(answers.waitFor(services.size()));
    // Whatever failure its URL hit, each caller gets exactly one answer, with no address and a
    // CustomError.
    for (std::size_t i = 0; i < services.size(); ++i) {
        SCOPED_TRACE(services[i]);
        EXPECT_FALSE(answers.at(i).address);
        EXPECT_NE(customError(answers.at(i).error), nullptr);
    }
}

}  // namespace
