/*
 * Checks two things. First, a theme-mode modifier turns the stored "setting-themeIndex" default
 * into the colour scheme a recording host receives. Second, optional wrappers around an observable
 * object forward its changes, announce swaps and drop objects they no longer hold. The wrapper
 * tests use a small Model with one Published field and one plain field. They count the wrapper's
 * objectWillChange announcements while objects are set, changed and swapped. The view tests lay
 * out a ViewGraph, change state, expect needsPass to turn true and only then lay out again before
 * reading the display list.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaleKit/interface/OptionalObservedObject.h"
#include "CorvaleKit/interface/OptionalStateObject.h"
#include "CorvaleKit/interface/ThemeModeViewModifier.h"
#include "System/Combine/ObservableObject.h"
#include "System/Combine/Published.h"
#include "System/Foundation/UserDefaults.h"
#include "tests/CorvaleKit/interface/InterfaceTestSupport.h"
#include "tests/support/TempHome.h"

namespace {

using namespace sys;
using corvale::OptionalObservedObject;
using corvale::OptionalStateObject;
using corvale::OptionalWrapper;
using corvale::test::RecordingHost;
using corvale::test::text;
using corvale::test::texts;

using ThemeAndOptionalObjectTest = corvale::test::TempHome;

// Stored value to expected scheme: nothing stored and 0 give no override (nullopt), 1 gives light,
// and every other integer tried (2, 7 and -1) gives dark. A value that is not an integer, here a
// string, falls back to the system's scheme.
TEST_F(ThemeAndOptionalObjectTest, TheThemeIndexPicksTheColourScheme) {
    const struct {
        const char* label;
        std::optional<PropertyList> stored;
        std::optional<ColorScheme> scheme;
    } cases[] = {
        {"nothing stored: the system's", std::nullopt, std::nullopt},
        {"0: the system's", std::int64_t{0}, std::nullopt},
        {"1: light", std::int64_t{1}, ColorScheme::light},
        {"2: dark", std::int64_t{2}, ColorScheme::dark},
        {"7: dark", std::int64_t{7}, ColorScheme::dark},
        {"-1: dark", std::int64_t{-1}, ColorScheme::dark},
        {"not a number: the system's", std::string("dark"), std::nullopt},
    };
    for (const auto& c : cases) {
        // Each case writes or removes the key before building a fresh graph, so no case inherits
        // the value left by the one before it.
        if (c.stored) UserDefaults::standard().setObject(*c.stored, "setting-themeIndex");
        else UserDefaults::standard().removeObjectForKey("setting-themeIndex");
        RecordingHost host;
        ViewGraph graph(text("x").modifier(corvale::ThemeModeViewModifier{}), corvale::test::roundMeasurer());
        // The host is attached before the first layout, so the scheme that layout produces is what
        // host.scheme holds when it is read.
        graph.setHost(&host);
        graph.layout({100, 100});
        EXPECT_EQ(host.scheme, c.scheme) << c.label;
    }
}

// After the first layout the modifier keeps following the default: writing 2 marks the graph as
// needing a pass, and the next layout reports dark without the view being rebuilt.
TEST_F(ThemeAndOptionalObjectTest, AChangedThemeIndexIsShownAtOnce) {
    RecordingHost host;
    ViewGraph graph(text("x").modifier(corvale::ThemeModeViewModifier{}), corvale::test::roundMeasurer());
    graph.setHost(&host);
    graph.layout({100, 100});
    EXPECT_EQ(host.scheme, std::nullopt);
    UserDefaults::standard().setObject(std::int64_t{2}, "setting-themeIndex");
    ASSERT_TRUE(graph.needsPass());
    graph.layout({100, 100});
    EXPECT_EQ(host.scheme, ColorScheme::dark);
}

// name is Published, so assigning it announces through the model; plain is an ordinary field, used
// to check that bindings can also write fields that are not Published.
struct Model : ObservableObject {
    Published<std::string> name{this, "first"};
    int plain = 1;
};

// Counts the wrapper's own announcements, and what the held object looked like at each.
struct Announcements {
    // Holds the wrapper's optionalObject as it was at each announcement, so its size is the number
    // of announcements.
    std::vector<std::shared_ptr<Model>> heldAtEach;
    AnyCancellable subscription;
    explicit Announcements(const std::shared_ptr<OptionalWrapper<Model>>& wrapper) {
        // The closure keeps only a weak pointer, so the subscription holds no strong reference to
        // the wrapper, and an announcement arriving after the wrapper is gone records nothing.
        std::weak_ptr<OptionalWrapper<Model>> weak = wrapper;
        subscription = wrapper->objectWillChange().sink([this, weak] {
            if (auto w = weak.lock()) heldAtEach.push_back(w->optionalObject());
        });
    }
};

// Trace of counts: storing first gives 1, with nullptr recorded because the announcement comes
// first. Renaming first gives 2 and swapping to second gives 3. first is then ignored, renaming
// second gives 4, clearing gives 5, and second is then ignored.
TEST_F(ThemeAndOptionalObjectTest, TheWrapperForwardsTheHeldObjectsChangesAndAnnouncesSwaps) {
    auto first = std::make_shared<Model>();
    auto second = std::make_shared<Model>();
    auto wrapper = std::make_shared<OptionalWrapper<Model>>(nullptr);
    Announcements seen(wrapper);

    wrapper->setOptionalObject(first);
    // One announcement, sent before the object is stored.
    ASSERT_EQ(seen.heldAtEach.size(), 1u);
    EXPECT_EQ(seen.heldAtEach[0], nullptr);

    first->name = "changed";
    EXPECT_EQ(seen.heldAtEach.size(), 2u);

    wrapper->setOptionalObject(second);
    EXPECT_EQ(seen.heldAtEach.size(), 3u);
    first->name = "gone";
    EXPECT_EQ(seen.heldAtEach.size(), 3u) << "the former object is no longer followed";
    second->name = "now";
    EXPECT_EQ(seen.heldAtEach.size(), 4u);

    wrapper->setOptionalObject(nullptr);
    EXPECT_EQ(seen.heldAtEach.size(), 5u);
    second->name = "after";
    EXPECT_EQ(seen.heldAtEach.size(), 5u);
}

TEST_F(ThemeAndOptionalObjectTest, BindingsThroughTheWrapperNeverWriteAnAbsentValue) {
    OptionalObservedObject<Model> property(nullptr);
    // Bindings made while nothing is held still reach the object stored later, because each get
    // and set goes through the property at that moment.
    auto name = property.projectedValue()[&Model::name];
    auto plain = property.projectedValue()[&Model::plain];
    EXPECT_EQ(name.get(), std::nullopt);
    name.set(std::string("ignored"));  // nothing held: no effect
    auto model = std::make_shared<Model>();
    property.setWrappedValue(model);
    EXPECT_EQ(name.get(), std::optional<std::string>("first"));
    // Setting nullopt leaves the held value untouched instead of clearing or defaulting it.
    name.set(std::nullopt);
    EXPECT_EQ(model->name.get(), "first");
    name.set(std::string("second"));
    EXPECT_EQ(model->name.get(), "second");
    // The plain field is reached through the same subscript as the Published one.
    plain.set(5);
    EXPECT_EQ(model->plain, 5);
    EXPECT_EQ(plain.get(), std::optional<int>(5));
}

struct Watcher {
    OptionalObservedObject<Model> model;
    View body() const {
        // Reads the held object again at each body evaluation, so what is shown follows
        // setWrappedValue.
        auto held = model.wrappedValue();
        return text(held ? held->name.get() : "none");
    }
};

// Order matters: a change marks the graph dirty (needsPass), and only the following layout updates
// the display list.
TEST_F(ThemeAndOptionalObjectTest, AViewFollowsTheObjectItIsGivenLaterAndForgetsItWhenRemoved) {
    Watcher watcher{OptionalObservedObject<Model>(nullptr)};
    ViewGraph graph(watcher, corvale::test::roundMeasurer());
    graph.layout({200, 100});
    EXPECT_EQ(texts(graph.displayList()), (std::vector<std::string>{"none"}));

    auto model = std::make_shared<Model>();
    watcher.model.setWrappedValue(model);
    ASSERT_TRUE(graph.needsPass());
    graph.layout({200, 100});
    EXPECT_EQ(texts(graph.displayList()), (std::vector<std::string>{"first"}));
    model->name = "renamed";
    ASSERT_TRUE(graph.needsPass());
    graph.layout({200, 100});
    EXPECT_EQ(texts(graph.displayList()), (std::vector<std::string>{"renamed"}));

    // After removal the next layout shows "none", and later changes to the old model no longer
    // mark the graph dirty.
    watcher.model.setWrappedValue(nullptr);
    graph.layout({200, 100});
    EXPECT_EQ(texts(graph.displayList()), (std::vector<std::string>{"none"}));
    model->name = "unseen";
    EXPECT_FALSE(graph.needsPass());
}

struct Owner {
    // Shared counter of factory calls: the closure captures the same pointer, so every copy of
    // Owner counts into one number.
    std::shared_ptr<int> made;
    OptionalStateObject<Model> model;
    explicit Owner(std::shared_ptr<int> made)
        : made(made), model([made] {
              ++*made;
              return std::make_shared<Model>();
          }) {}
    View body() const {
        auto held = model.wrappedValue();
        return text(held ? held->name.get() : "none");
    }
};

// The root view is replaced with a new Owner at the same place. The object is made once, on the
// first layout, and kept, so the count stays 1 and the original "first" name shows.
TEST_F(ThemeAndOptionalObjectTest, AStateWrapperMakesItsObjectOncePerPlace) {
    auto made = std::make_shared<int>(0);
    ViewGraph graph(Owner(made), corvale::test::roundMeasurer());
    graph.layout({200, 100});
    graph.setRootView(Owner(made));
    graph.layout({200, 100});
    EXPECT_EQ(*made, 1);
    EXPECT_EQ(texts(graph.displayList()), (std::vector<std::string>{"first"}));
}

}  // namespace
