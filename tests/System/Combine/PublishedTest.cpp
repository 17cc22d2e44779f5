/*
 * Exercises the Combine-style layer: Published properties inside an ObservableObject, subjects,
 * AnyPublisher operators, sink and assign subscriptions, and receiveOn. A write to a Published
 * first fires the owner's objectWillChange. The property's own publisher then delivers the new
 * value, and the value is stored only after that. Subscriptions live in AnyCancellable handles and
 * end on cancel() or destruction. receiveOn(main) defers delivery to the main RunLoop, which the
 * test must pump itself.
 */
#include "System/Combine/Published.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "System/Combine/AnyPublisher.h"
#include "System/Combine/CurrentValueSubject.h"
#include "System/Combine/ObservableObject.h"
#include "System/Combine/PassthroughSubject.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/Dispatch/RunLoop.h"
#include "tests/support/TempHome.h"

namespace {

using namespace std::chrono_literals;
using sys::AnyCancellable;
using sys::AnyPublisher;
using sys::DispatchQueue;
using sys::Published;
using sys::RunLoop;

// Both Published members are built with this, so both announce through this object's single
// objectWillChange; plain is an ordinary field used as an assign target.
class Model : public sys::ObservableObject {
public:
    Published<bool> isPresented{this, false};
    Published<std::string> message{this, ""};
    int plain = 0;
};

using PublishedTest = corvale::test::TempHome;

TEST_F(PublishedTest, AChangeAnnouncesItselfBeforeTheValueIsStored) {
    auto model = std::make_shared<Model>();
    std::vector<std::string> events;
    auto willChange = model->objectWillChange().sink([&] {
        events.push_back("willChange sees " + std::string(model->isPresented ? "true" : "false"));
    });
    auto values = model->isPresented.publisher().sink([&](bool value) {
        events.push_back(std::string("value ") + (value ? "true" : "false") + ", stored " +
                         (model->isPresented ? "true" : "false"));
    });
    model->isPresented = true;
    EXPECT_TRUE(model->isPresented.get());
    // Expected order: the sink's initial false at subscription, then willChange still reading
    // false, then true delivered while the stored value is still false.
    EXPECT_EQ(events, (std::vector<std::string>{"value false, stored false", "willChange sees false",
                                                "value true, stored false"}));
}

TEST_F(PublishedTest, EveryPropertyOfTheObjectAnnouncesThroughOnePublisher) {
    auto model = std::make_shared<Model>();
    int changes = 0;
    auto subscription = model->objectWillChange().sink([&] { ++changes; });
    model->isPresented = true;
    model->message = "hello";
    // Three writes give three announcements: unlike KeyValueObservable::set, a Published write is
    // never compared with the old value.
    model->message = "hello";  // a write is a change, equal or not
    EXPECT_EQ(changes, 3);
}

TEST_F(PublishedTest, ASubscriptionEndsWhenCancelledOrDropped) {
    auto model = std::make_shared<Model>();
    std::vector<bool> kept, cancelled, dropped;
    auto keep = model->isPresented.publisher().sink([&](bool v) { kept.push_back(v); });
    auto cancel = model->isPresented.publisher().sink([&](bool v) { cancelled.push_back(v); });
    { auto drop = model->isPresented.publisher().sink([&](bool v) { dropped.push_back(v); }); }
    cancel.cancel();
    EXPECT_FALSE(cancel.isActive());
    model->isPresented = true;
    // Every sink got the initial false when it subscribed; only the one still held gets true.
    EXPECT_EQ(kept, (std::vector<bool>{false, true}));
    EXPECT_EQ(cancelled, (std::vector<bool>{false}));
    EXPECT_EQ(dropped, (std::vector<bool>{false}));
}

TEST_F(PublishedTest, ASubscriberCancelledDuringADeliveryIsNotCalledAfterwards) {
    sys::PassthroughSubject<int> subject;
    AnyCancellable second;
    std::vector<std::string> calls;
    auto first = subject.sink([&](int) {
        calls.push_back("first");
        // Cancelling second inside first's callback must stop second already within this same
        // send(1), not just from the next send.
        second.cancel();
    });
    second = subject.sink([&](int) { calls.push_back("second"); });
    subject.send(1);
    subject.send(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first"}));
}

TEST_F(PublishedTest, ASubscriptionOutlivingItsPublisherIsHarmless) {
    AnyCancellable subscription;
    {
        auto model = std::make_shared<Model>();
        subscription = model->objectWillChange().sink([] {});
    }
    // The model and its publisher are destroyed by now, so cancel() must not reach back into them.
    EXPECT_NO_FATAL_FAILURE(subscription.cancel());
}

TEST_F(PublishedTest, AssignWritesIntoAnObjectAndKeepsItAlive) {
    sys::PassthroughSubject<int> subject;
    std::weak_ptr<Model> weak;
    AnyCancellable subscription;
    {
        auto model = std::make_shared<Model>();
        weak = model;
        // assign keeps a shared_ptr to the model, so the model outlives this scope until the
        // subscription is cancelled, as the expired checks show.
        subscription = subject.eraseToAnyPublisher().assign(&Model::plain, model);
    }
    subject.send(7);
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(weak.lock()->plain, 7);
    subscription.cancel();
    EXPECT_TRUE(weak.expired());
}

TEST_F(PublishedTest, AssignToAPublishedPropertyRepublishesThroughIt) {
    sys::CurrentValueSubject<bool> source(true);
    auto model = std::make_shared<Model>();
    int changes = 0;
    auto subscription = model->objectWillChange().sink([&] { ++changes; });
    // The result is discarded, yet the later send still reaches isPresented, so this form of
    // assign is expected to stay in effect without a held handle.
    source.eraseToAnyPublisher().assign(model->isPresented);
    EXPECT_TRUE(model->isPresented.get());  // the current value at once
    source.send(false);
    EXPECT_FALSE(model->isPresented.get());
    // Two announcements: one for the CurrentValueSubject's current true delivered at assign time,
    // and one for false.
    EXPECT_EQ(changes, 2);
}

TEST_F(PublishedTest, OperatorsTransformTheStream) {
    struct Case {
        const char* label;
        std::function<AnyPublisher<int>(AnyPublisher<int>)> chain;
        std::vector<int> expected;
    };
    // The repeats 1,1 and 3,3 give removeDuplicates and filter something to act on.
    const std::vector<int> sent = {1, 1, 2, 3, 3, 4};
    const Case cases[] = {
        {"identity", [](auto p) { return p; }, {1, 1, 2, 3, 3, 4}},
        {"map", [](auto p) { return p.map([](int v) { return v * 10; }); }, {10, 10, 20, 30, 30, 40}},
        {"filter", [](auto p) { return p.filter([](int v) { return v % 2 == 1; }); }, {1, 1, 3, 3}},
        {"removeDuplicates", [](auto p) { return p.removeDuplicates(); }, {1, 2, 3, 4}},
        {"dropFirst(2)", [](auto p) { return p.dropFirst(2); }, {2, 3, 3, 4}},
        {"chained", [](auto p) { return p.removeDuplicates().map([](int v) { return v + 1; }).dropFirst(); },
         {3, 4, 5}},
    };
    for (const auto& c : cases) {
        sys::PassthroughSubject<int> subject;
        std::vector<int> got;
        auto subscription = c.chain(subject.eraseToAnyPublisher()).sink([&](int v) { got.push_back(v); });
        for (int v : sent) subject.send(v);
        EXPECT_EQ(got, c.expected) << c.label;
    }
}

TEST_F(PublishedTest, MapChangesTheType) {
    sys::CurrentValueSubject<int> subject(3);
    std::vector<std::string> got;
    auto subscription =
        subject.eraseToAnyPublisher().map([](int v) { return std::string(v, '*'); }).sink([&](const std::string& s) {
            got.push_back(s);
        });
    subject.send(1);
    EXPECT_EQ(got, (std::vector<std::string>{"***", "*"}));
}

TEST_F(PublishedTest, ReceiveOnMainDeliversOnTheMainThreadInOrderAndStopsWhenCancelled) {
    sys::PassthroughSubject<int> subject;
    std::vector<int> got;
    bool allOnMain = true;
    auto subscription = subject.eraseToAnyPublisher().receiveOn(DispatchQueue::main()).sink([&](int v) {
        allOnMain = allOnMain && DispatchQueue::isMainThread();
        got.push_back(v);
    });
    std::thread sender([&] {
        for (int i = 0; i < 5; ++i) subject.send(i);
    });
    sender.join();
    // The sends happened on another thread, and delivery waits until the main loop is pumped.
    EXPECT_TRUE(got.empty());  // nothing inline: the main loop delivers
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return got.size() == 5; }, 5s));
    EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(allOnMain);

    // 99 is queued for the main loop, but cancel() comes before the loop runs, so the queued
    // delivery must be dropped.
    subject.send(99);
    subscription.cancel();
    RunLoop::main().runFor(20ms);
    EXPECT_EQ(got.size(), 5u);  // queued before the cancel, dropped after it
}

}  // namespace
