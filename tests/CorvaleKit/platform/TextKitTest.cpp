/*
 * Tests TextKit's pasteboard writes and its small text helpers. A global gtest environment
 * installs, once per process, a platform integration whose general pasteboard store records each
 * accepted string write with a steady-clock time. Each test first touches the general pasteboard
 * and then clears that record, so counts and gaps start fresh. The queued-paste test checks order
 * and a gap of at least 500 ms between writes. The direct-paste test checks that the write lands
 * before the call returns and that earlier items are dropped.
 */
#include "CorvaleKit/platform/TextKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "System/AppKit/NSPasteboard.h"
#include "System/AppKit/PasteboardStore.h"
#include "System/AppKit/RecordingIntegration.h"
#include "System/Foundation/StringUnicode.h"
#include "tests/support/Eventually.h"
#include "tests/support/TempHome.h"

namespace {

using corvale::TextKit;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The per-user store, noting when each text was written to it.
class TimedStore : public sys::PasteboardStore {
public:
    // One recorded string write: when the store accepted it, and the text.
    struct Write {
        Clock::time_point at;
        std::string text;
    };
    using PasteboardStore::PasteboardStore;

    // Only writes the base store accepted, and only for the plain string type, leave an entry, so
    // refused writes and other types add nothing to the count.
    bool setData(int changeCount, std::size_t index, const std::string& type,
                 std::shared_ptr<const sys::PasteboardData> data) override {
        const bool written = PasteboardStore::setData(changeCount, index, type, data);
        if (written && type == sys::NSPasteboardType::string) {
            // The mutex guards writes_ because a queued paste may write while the test thread
            // reads through writes().
            std::lock_guard lock(mutex_);
            writes_.push_back({Clock::now(), data->data()->string()});
        }
        return written;
    }
    // Returns a copy taken under the lock, so callers can index it safely while more writes
    // arrive.
    std::vector<Write> writes() const {
        std::lock_guard lock(mutex_);
        return writes_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        writes_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Write> writes_;
};

class TimedIntegration : public sys::RecordingIntegration {
public:
    // Every named pasteboard gets a timed store, but only the one under the general name is kept
    // for the tests to read.
    std::shared_ptr<sys::PasteboardBackend> createPasteboardBackend(const std::string& name) override {
        auto store = std::make_shared<TimedStore>(name);
        if (name == sys::NSPasteboard::generalName) general = store;
        return store;
    }
    std::shared_ptr<TimedStore> general;
};

// The general pasteboard takes its store once per process: the timed one is installed
// before any test touches it.
std::shared_ptr<TimedIntegration> timedIntegration;

class TimedPasteboard : public ::testing::Environment {
public:
    void SetUp() override {
        if (timedIntegration) return;  // a repeated run keeps the store it began with
        timedIntegration = std::make_shared<TimedIntegration>();
        sys::PlatformIntegration::install(timedIntegration);
    }
};
// Registering during static initialisation makes gtest call SetUp before any test runs; gtest
// takes ownership of the environment object.
const auto* const timedPasteboard = ::testing::AddGlobalTestEnvironment(new TimedPasteboard);

class TextKitTest : public corvale::test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // Touching the general pasteboard makes it create its backend through the installed
        // integration, which sets general before the assertion reads it.
        sys::NSPasteboard::general();
        ASSERT_TRUE(timedIntegration && timedIntegration->general) << "the general pasteboard is timed";
        // The store outlives each test, so writes left by earlier tests are dropped here.
        timedIntegration->general->clear();
    }
    static std::vector<TimedStore::Write> writes() { return timedIntegration->general->writes(); }
};

TEST_F(TextKitTest, queuedTextsArriveInOrderHalfASecondApart) {
    const std::vector<std::string> texts = {"first", "zweite Zeile\nmit Umbruch", "third ✓"};
    // All three texts are queued without waiting. The test then waits for the third recorded write
    // instead of sleeping a fixed time.
    for (const auto& text : texts) TextKit::pasteTextInQueue(text);
    ASSERT_TRUE(corvale::test::eventually([] { return writes().size() == 3; }));

    const auto written = writes();
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(written[i].text, texts[i]);
    // Gaps are taken between recorded times, so three texts need at least a second from first
    // write to last.
    for (std::size_t i = 1; i < written.size(); ++i)
        EXPECT_GE(written[i].at - written[i - 1].at, 500ms) << "write " << i;
    auto& pasteboard = sys::NSPasteboard::general();
    EXPECT_EQ(pasteboard.stringForType(sys::NSPasteboardType::string), texts.back()) << "the last one stays";
    // Only the string type remains, so each queued paste replaces the contents rather than adding
    // to them.
    EXPECT_EQ(pasteboard.types(), std::vector<std::string>{sys::NSPasteboardType::string});
}

TEST_F(TextKitTest, aDirectWriteReplacesEverythingAtOnce) {
    auto& pasteboard = sys::NSPasteboard::general();
    pasteboard.clearContents();
    // Two items of different kinds are written first, so the test can see pasteText replace both.
    ASSERT_TRUE(pasteboard.writeObjects({sys::URL::fileURLWithPath("/tmp/a.png", false), "second item"}));
    TextKit::pasteText("only this");
    // Checked without any wait, so pasteText must have stored its string before returning, unlike
    // the queued version.
    EXPECT_EQ(writes().size(), 1u) << "written before the call returned";
    const auto items = pasteboard.pasteboardItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->types(), std::vector<std::string>{sys::NSPasteboardType::string});
    EXPECT_EQ(items[0]->stringForType(sys::NSPasteboardType::string), "only this");
}

TEST(TextKitChecks, nonSpaceSeparatedLanguagesAreTheExactCodes) {
    // Only exact lowercase codes match. Upper case, region or script suffixes, a leading space, an
    // empty code and a prefix such as yu are all rejected.
    for (const char* code : {"zh", "ja", "ko", "th", "lo", "yue"}) EXPECT_TRUE(TextKit::isNonSpaceSeparatedLanguage(code)) << code;
    for (const char* code : {"JA", "ja-JP", "zh-Hans", "en", "", " ja", "yu"})
        EXPECT_FALSE(TextKit::isNonSpaceSeparatedLanguage(code)) << code;
}

TEST(TextKitChecks, randomEmojiIsOneCharacterOfTheRange) {
    bool sawFirst = false, sawLast = false;
    // The range holds 241 scalars, so in 5000 draws the chance of missing one given end is about
    // (240/241)^5000, roughly e^-20.7.
    for (int i = 0; i < 5000; ++i) {
        const auto emoji = TextKit::randomEmoji();
        ASSERT_EQ(emoji.size(), 4u);
        ASSERT_TRUE(sys::isValidUTF8(emoji));
        ASSERT_EQ(sys::characterCount(emoji), 1u);
        // Decodes a four-byte UTF-8 sequence by hand: the three low bits of the lead byte, then
        // six bits from each continuation byte. For F0 9F 8C 80 that gives 0x1F<<12 | 0x0C<<6 =
        // 0x1F300.
        const char32_t scalar = (char32_t(emoji[0] & 0x07) << 18) | (char32_t(emoji[1] & 0x3F) << 12) |
                                (char32_t(emoji[2] & 0x3F) << 6) | char32_t(emoji[3] & 0x3F);
        ASSERT_GE(scalar, 0x1F300u);
        ASSERT_LE(scalar, 0x1F3F0u);
        sawFirst |= scalar == 0x1F300;
        sawLast |= scalar == 0x1F3F0;
    }
    EXPECT_TRUE(sawFirst && sawLast) << "both ends of the range come out";
}

TEST(TextKitChecks, nilOrEmpty) {
    struct Case {
        std::optional<std::string> text;
        bool nilOrEmpty;
    };
    // A single NUL character counts as not empty, because only absence and zero length count as
    // empty.
    const Case cases[] = {{std::nullopt, true}, {"", true}, {" ", false}, {"a", false}, {std::string(1, '\0'), false}};
    for (const auto& c : cases) {
        EXPECT_EQ(TextKit::isNilOrEmpty(c.text), c.nilOrEmpty) << (c.text ? "\"" + *c.text + "\"" : "nil");
        EXPECT_EQ(TextKit::isNotNilOrEmpty(c.text), !c.nilOrEmpty);
    }
}

}  // namespace
