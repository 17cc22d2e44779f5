/*
 * Tests the binding helpers onChange, toUnwrapped and didSet. The first test runs table cases,
 * each filling a log whose entries show the order of reads, writes and handler calls. The second
 * sets a published property from another thread and checks what didSet delivers on the main loop.
 */
#include "CorvaleKit/foundation/BindingExt.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "System/Combine/ObservableObject.h"
#include "System/Dispatch/RunLoop.h"
#include "tests/support/TempHome.h"

namespace {

using namespace std::chrono_literals;
using sys::Binding;

class BindingExtTest : public corvale::test::TempHome {};

// The calls name no type: T comes from the binding, as a caller writes them.
TEST_F(BindingExtTest, BindingsReadAndWriteTheirSource) {
    struct Case {
        const char* label;
        std::function<void(std::vector<std::string>&)> run;
        std::vector<std::string> expected;
    };
    // Each case builds its bindings over locals captured by reference and uses them before its
    // lambda returns, so none outlives what it reads.
    const Case cases[] = {
        {"onChange stores through, then calls the handler",
         [](auto& log) {
             std::string value = "a";
             Binding<std::string> source([&] { return value; }, [&](std::string v) { log.push_back("set " + v); value = v; });
             auto watched = corvale::onChange(source, [&](const std::string& v) { log.push_back("changed " + v + ", source " + value); });
             // The expected log shows the store happens before the handler, and the handler
             // already sees the new source value.
             watched.set("b");
             log.push_back("read " + watched.get());
         },
         {"set b", "changed b, source b", "read b"}},
        {"toUnwrapped reads the default over nothing; writing the default stores it",
         [](auto& log) {
             std::optional<std::string> value;
             Binding<std::optional<std::string>> source([&] { return value; }, [&](auto v) { value = v; });
             // With value empty, get yields the default. The later set writes through, so the
             // source becomes an engaged optional holding the default rather than staying empty.
             auto unwrapped = corvale::toUnwrapped(source, "default");
             log.push_back("read " + unwrapped.get());
             unwrapped.set("default");
             log.push_back(value ? "stored " + *value : "still nothing");
         },
         {"read default", "stored default"}},
        {"toUnwrapped reads a present value as it is",
         [](auto& log) {
             std::optional<std::string> value = "there";
             Binding<std::optional<std::string>> source([&] { return value; }, [&](auto v) { value = v; });
             log.push_back(corvale::toUnwrapped(source, "default").get());
         },
         {"there"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> log;
        c.run(log);
        EXPECT_EQ(log, c.expected) << c.label;
    }
}

class Model : public sys::ObservableObject {
public:
    sys::Published<std::string> message{this, ""};
};

TEST_F(BindingExtTest, DidSetDeliversOnMainAfterThePropertyHoldsTheValue) {
    auto model = std::make_shared<Model>();
    std::vector<std::string> seen;
    // Two deliveries are expected, both on main: the initial empty value and then done. The
    // initial one is delivered after the setter has finished, so by then the property no longer
    // holds it.
    auto subscription = corvale::didSet(model->message).sink([&](const std::string& value) {
        seen.push_back(value + (sys::DispatchQueue::isMainThread() ? " on main" : " elsewhere") +
                       (model->message.get() == value ? ", held" : ", not held"));
    });
    // The setter is joined before the main loop runs, so both deliveries happen inside runUntil.
    std::thread setter([&] { model->message = "done"; });
    setter.join();
    ASSERT_TRUE(sys::RunLoop::main().runUntil([&] { return seen.size() == 2; }, 5s));
    EXPECT_EQ(seen, (std::vector<std::string>{" on main, not held", "done on main, held"}));
}

}  // namespace
