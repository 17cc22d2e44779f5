/*
 * Tests the image task record: the state enum's raw values, how tasks compare and sort, and the
 * published fields that announce changes. Equality and hashing depend on the id alone. Sorting
 * compares the file name of the second URL as plain text. Each published assignment fires the
 * task's objectWillChange, and a field's own publisher delivers its values.
 */
#include "Lumeno/ImgTaskVM.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

#include "Lumeno/AIKit.h"
#include "System/Combine/AnyCancellable.h"

namespace {

using lumeno::ImgProcessState;
using lumeno::ImgTaskVM;

sys::URL url(const std::string& path) { return sys::URL::fileURLWithPath(path); }

TEST(ImgProcessState, RawValuesAreThePositionsAndNothingElseMakesAState) {
    const struct {
        int raw;
        std::optional<ImgProcessState::Value> state;
    } rows[] = {
        {0, ImgProcessState::inited},     {1, ImgProcessState::waiting}, {2, ImgProcessState::processing},
        {3, ImgProcessState::finished},   {4, ImgProcessState::error},   {5, std::nullopt},
        {-1, std::nullopt},
    };
    // Raw values 0 to 4 round-trip and describe themselves as their decimal digits; 5 and -1
    // produce no state.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.raw);
        auto state = ImgProcessState::fromRawValue(row.raw);
        ASSERT_EQ(state.has_value(), row.state.has_value());
        if (!state) continue;
        EXPECT_EQ(*state, *row.state);
        EXPECT_EQ(state->rawValue(), row.raw);
        EXPECT_EQ(state->description(), std::to_string(row.raw));
    }
}

TEST(ImgTaskVM, RecordsAreTheSameByIdAndSortBySourceFileName) {
    ImgTaskVM first("task-1", url("/in/a.png"), url("/z/b.png"), 10, 20);
    ImgTaskVM sameId("task-1", url("/elsewhere/x.png"), url("/y/q.png"));
    ImgTaskVM other("task-2", url("/in/a.png"), url("/z/b.png"));
    // sameId differs in both URLs and omits the two numbers, yet compares and hashes equal, so
    // only the id counts.
    EXPECT_EQ(first, sameId);
    EXPECT_EQ(std::hash<ImgTaskVM>{}(first), std::hash<ImgTaskVM>{}(sameId));
    EXPECT_FALSE(first == other);

    // Folders play no part: /zzz/a.png sorts before /aaa/b.png.
    auto a = std::make_shared<ImgTaskVM>("1", url("/x"), url("/zzz/a.png"));
    auto b = std::make_shared<ImgTaskVM>("2", url("/x"), url("/aaa/b.png"));
    auto capital = std::make_shared<ImgTaskVM>("3", url("/x"), url("/m/B.png"));
    std::vector<std::shared_ptr<ImgTaskVM>> tasks{b, a, capital};
    // Compared byte by byte, B (0x42) comes before a (0x61), so B.png sorts ahead of a.png and
    // b.png.
    std::sort(tasks.begin(), tasks.end(), [](const auto& l, const auto& r) { return *l < *r; });
    EXPECT_EQ(tasks, (std::vector<std::shared_ptr<ImgTaskVM>>{capital, a, b}));  // plain text: "B" < "a"
}

TEST(ImgTaskVM, PublishedFieldsAnnounceEachChangeBeforeItIsStored) {
    auto task = std::make_shared<ImgTaskVM>("t", url("/a"), url("/b.png"));
    EXPECT_EQ(task->state.get(), ImgProcessState::inited);
    EXPECT_FALSE(task->resultImgURL.get());
    EXPECT_EQ(task->errorMsg.get(), "");
    EXPECT_FALSE(task->dimWarn.get());

    int willChange = 0;
    std::vector<int> states;
    // Three assignments give three will-change calls. The state sink receives the current value 0
    // when it subscribes, then 2 and 3, and the URL assignment adds no state value.
    auto changes = task->objectWillChange().sink([&] { ++willChange; });
    auto stateValues = task->state.publisher().sink([&](ImgProcessState s) { states.push_back(s.rawValue()); });
    task->state = ImgProcessState::processing;
    task->resultImgURL = url("/out/b.png");
    task->state = ImgProcessState::finished;
    EXPECT_EQ(willChange, 3);
    EXPECT_EQ(states, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(task->resultImgURL.get(), url("/out/b.png"));
    [[maybe_unused]] lumeno::AIKit kit;
}

}  // namespace
