/*
 * Checks the desktop clipboard layer that sits under the pasteboard. Its backend is chosen from
 * the DISPLAY and Wayland values, pasteboard types map to MIME types both ways, and a file lock
 * marks a single clipboard owner. Backend selection runs twice per case, so any explanation on
 * standard error must come out once per process, not once per call.
 */
#include <gtest/gtest.h>

#include "System/AppKit/DesktopClipboard.h"
#include "System/AppKit/DesktopClipboardBackend.h"
#include "System/AppKit/NSPasteboardType.h"
#include "tests/support/TempHome.h"

using namespace sys;

namespace {

struct SessionCase {
    const char* label;
    const char* display;
    const char* waylandDisplay;
    bool desktop;        // the desktop backend, else the store alone
    // A piece of text expected inside that line, not the whole line.
    const char* saying;  // the one line on standard error, or null
};

class DesktopSession : public ::testing::TestWithParam<SessionCase> {};

TEST_P(DesktopSession, PicksTheBackendAndSaysWhyOnce) {
    const auto& c = GetParam();
    ::testing::internal::CaptureStderr();
    // Two calls on purpose: the second must choose the same way and say nothing more.
    auto first = DesktopClipboardBackend::forSession("general", c.display, c.waylandDisplay);
    auto second = DesktopClipboardBackend::forSession("general", c.display, c.waylandDisplay);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(first != nullptr, c.desktop);
    EXPECT_EQ(second != nullptr, c.desktop);
    if (c.saying) {
        EXPECT_NE(said.find(c.saying), std::string::npos) << said;
        // The first newline must be the last character, so the output is exactly one line. On
        // empty output both sides are npos, so the find above is what insists on a message.
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    } else {
        EXPECT_EQ(said, "");
    }
}

// An empty DISPLAY counts as none. DISPLAY together with a Wayland display still takes the desktop
// backend, quietly; Wayland alone falls back to the store and names Wayland once.
INSTANTIATE_TEST_SUITE_P(
    Sessions, DesktopSession,
    ::testing::Values(SessionCase{"none", nullptr, nullptr, false, nullptr},
                      SessionCase{"emptyDisplay", "", nullptr, false, nullptr},
                      SessionCase{"x11", ":0", nullptr, true, nullptr},
                      SessionCase{"xwayland", ":0", "wayland-0", true, nullptr},
                      SessionCase{"waylandOnly", nullptr, "wayland-0", false, "Wayland"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DesktopClipboardTypes, MapBothWays) {
    const std::pair<const char*, const char*> rows[] = {
        {"public.png", "image/png"},
        {"public.jpeg", "image/jpeg"},
        {NSPasteboardType::string, "text/plain;charset=utf-8"},
        {NSPasteboardType::fileURL, "text/uri-list"},
    };
    for (auto [type, mime] : rows) {
        EXPECT_EQ(DesktopClipboard::mimeTypes(type), std::vector<std::string>{mime}) << type;
        EXPECT_EQ(DesktopClipboard::pasteboardType(mime), type) << mime;
    }
    // These aliases map only inward; mimeTypes for a string gives the single charset form checked
    // above.
    EXPECT_EQ(DesktopClipboard::pasteboardType("UTF8_STRING"), NSPasteboardType::string);
    EXPECT_EQ(DesktopClipboard::pasteboardType("text/plain"), NSPasteboardType::string);
    // Our own mark and what nobody declared are not read as types.
    EXPECT_EQ(DesktopClipboard::pasteboardType(DesktopClipboard::ownerMime), std::nullopt);
    EXPECT_EQ(DesktopClipboard::pasteboardType("application/x-unknown-thing"), std::nullopt);
    // A private type goes on under its own name.
    EXPECT_EQ(DesktopClipboard::mimeTypes("com.example.private"), std::vector<std::string>{"com.example.private"});
}

class OwnerLock : public corvale::test::TempHome {};

// ownerRunning only tests the lock: it never takes it, so it can be called with the lock free and
// leave it free. A second take while it is held fails, and after release the lock can be taken
// again.
TEST_F(OwnerLock, OneHolderAtATimeAndLookingDoesNotTake) {
    const auto path = home() / "owner.lock";
    EXPECT_FALSE(DesktopClipboard::ownerRunning(path));
    FileDescriptor held = DesktopClipboard::takeOwnerLock(path);
    ASSERT_TRUE(held);
    EXPECT_TRUE(DesktopClipboard::ownerRunning(path));
    EXPECT_FALSE(DesktopClipboard::takeOwnerLock(path));
    EXPECT_TRUE(DesktopClipboard::ownerRunning(path));
    DesktopClipboard::releaseOwnerLock(held.get());
    EXPECT_FALSE(DesktopClipboard::ownerRunning(path));
    EXPECT_TRUE(DesktopClipboard::takeOwnerLock(path));
}

}  // namespace
