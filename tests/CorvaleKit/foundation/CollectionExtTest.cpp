/*
 * Tests the sequence and array helpers with table cases. They cover order-keeping and unordered
 * de-duplication, the last n elements, symmetric difference with each value once, bounds-checked
 * indexing, filename and folder checks on file URLs, and repush. The URL test uses a temporary
 * home so that real files, a folder and a symlink exist.
 */
#include "CorvaleKit/foundation/ArrayExt.h"
#include "CorvaleKit/foundation/SequenceExt.h"

#include "tests/support/TempHome.h"

#include <algorithm>
#include <filesystem>
#include <list>
#include <set>

using corvale::test::TempHome;

namespace {

// Turns a result into a multiset so helpers whose output order is not fixed can be compared by
// contents.
template <class T>
std::multiset<T> asBag(const std::vector<T>& v) {
    return {v.begin(), v.end()};
}

TEST(CollectionExt, DistinctElements) {
    const std::vector<int> values{3, 1, 3, 2, 1};
    // uniqued keeps first occurrences in order, so 3,1,3,2,1 becomes 3,1,2. unique is compared
    // only as a bag.
    EXPECT_EQ(corvale::uniqued(values), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(asBag(corvale::unique(values)), (std::multiset<int>{1, 2, 3}));
    // Any sequence, not only arrays.
    const std::list<std::string> words{"b", "a", "b", "c", "a"};
    EXPECT_EQ(corvale::uniqued(words), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_TRUE(corvale::uniqued(std::vector<int>{}).empty());
    EXPECT_TRUE(corvale::unique(std::vector<int>{}).empty());
}

TEST(CollectionExt, LastObjects) {
    const std::vector<int> five{1, 2, 3, 4, 5};
    struct Case {
        std::ptrdiff_t n;
        std::vector<int> expected;
    };
    // An n past the size gives all five, and zero or negative n gives nothing.
    const Case cases[] = {
        {2, {4, 5}}, {5, five}, {10, five}, {1, {5}}, {0, {}}, {-3, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(corvale::lastObjects(five, c.n), c.expected) << c.n;
    EXPECT_TRUE(corvale::lastObjects(std::vector<int>{}, 3).empty());
}

TEST(CollectionExt, SymmetricDifference) {
    struct Case {
        std::vector<int> a, b;
        std::multiset<int> expected;
    };
    const Case cases[] = {
        {{1, 2, 2}, {2, 3}, {1, 3}},
        {{1, 1}, {}, {1}},
        {{}, {4, 4, 5}, {4, 5}},
        {{1, 2}, {2, 1, 1}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(asBag(corvale::difference(c.a, c.b)), c.expected);
}

TEST(CollectionExt, SafeSubscriptAndEmptiness) {
    const std::vector<std::string> v{"a", "b"};
    const std::pair<std::ptrdiff_t, std::optional<std::string>> cases[] = {
        {0, "a"}, {1, "b"}, {-1, std::nullopt}, {2, std::nullopt}, {100, std::nullopt},
    };
    for (const auto& [index, expected] : cases) EXPECT_EQ(corvale::at(v, index), expected) << index;
    EXPECT_TRUE(corvale::isNotEmpty(v));
    EXPECT_FALSE(corvale::isNotEmpty(std::vector<int>{}));
}

class URLArrayExt : public TempHome {};

TEST_F(URLArrayExt, FilenamesAndFolders) {
    auto file = sys::URL::fileURLWithPath(writeFile("a b.png", "x").string());
    auto other = sys::URL::fileURLWithPath(writeFile("notes.txt", "x").string());
    std::filesystem::create_directories(home() / "Pictures");
    auto folder = sys::URL::fileURLWithPath((home() / "Pictures").string());
    // The missing path has no file behind it, so it does not count as a folder, while the symlink
    // to a folder does.
    auto missing = sys::URL::fileURLWithPath((home() / "gone").string(), true);
    std::filesystem::create_directory_symlink(home() / "Pictures", home() / "link");
    auto link = sys::URL::fileURLWithPath((home() / "link").string(), false);

    // filenames keeps input order and gives the last path component of each URL, folders included.
    EXPECT_EQ(corvale::filenames({file, folder, other}),
              (std::vector<std::string>{"a b.png", "Pictures", "notes.txt"}));
    struct Case {
        const char* name;
        std::vector<sys::URL> urls;
        bool hasFolder;
    };
    const Case cases[] = {
        {"empty", {}, false},
        {"files only", {file, other}, false},
        {"missing paths", {missing}, false},
        {"a folder among files", {file, folder, other}, true},
        {"a link to a folder", {link}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(corvale::isHasFolder(c.urls), c.hasFolder) << c.name;
}

}  // namespace

TEST(CollectionExt, RepushMovesTheFirstEqualElementToTheEnd) {
    const struct {
        std::vector<int> array;
        int item;
        std::vector<int> expected;
    } cases[] = {
        {{1, 2, 3, 2}, 2, {1, 3, 2, 2}},
        {{1, 3}, 2, {1, 3}},
        {{}, 1, {}},
        {{4}, 4, {4}},
        {{5, 6}, 6, {5, 6}},
    };
    // Only the first 2 in 1,2,3,2 moves, giving 1,3,2,2. An absent item, or one already last,
    // leaves the array as it is.
    for (const auto& c : cases) {
        auto array = c.array;
        corvale::repush(array, c.item);
        EXPECT_EQ(array, c.expected);
    }
}
