#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "CorvaleKit/platform/TextKit.h"
#include "System/AppKit/ClipboardOwner/XConnection.h"
#include "System/AppKit/DesktopClipboard.h"
#include "System/AppKit/DesktopClipboardBackend.h"
#include "System/AppKit/NSPasteboard.h"
#include "System/AppKit/PasteboardStore.h"
#include "tests/System/AppKit/Qt/ClipboardSupport.h"
#include "tests/System/AppKit/Qt/XvfbServer.h"
#include "tests/support/PngBytes.h"
#include "tests/support/SelfProcess.h"
#include "tests/support/TempHome.h"
#include "tests/support/WatchedProcess.h"

using namespace sys;
using corvale::test::Xclip;

namespace {

const std::string kRivelle = CORVALE_RIVELLE;
const std::string kHelper = CORVALE_CLIPBOARD_HELPER;

// The queue's child: three texts through the kit's clipboard queue, on the desktop pasteboard
// this process's environment describes; it ends once the last one is written.
int runQueueChildIfAsked() {
    if (!std::getenv("CORVALE_CLIPBOARD_QUEUE_CHILD")) return 0;
    unsetenv("CORVALE_PLATFORM");
    for (const char* text : {"first", "second", "third"}) corvale::TextKit::pasteTextInQueue(text);
    const bool written = corvale::test::eventually(
        [] { return NSPasteboard::general().stringForType(NSPasteboardType::string) == std::string("third"); },
        std::chrono::seconds(20));
    std::_Exit(written ? 0 : 5);
}
const int queueChild = runQueueChildIfAsked();

// A valid RGB PNG of about `megabytes`, its image data stored (not compressed) across 1 MB
// chunks, so its size is what the test says.
std::string largePng(int megabytes) {
    const std::uint32_t width = 1000, height = static_cast<std::uint32_t>(megabytes) * 350;
    std::string raw;
    raw.reserve((width * 3 + 1) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        raw += '\0';
        for (std::uint32_t x = 0; x < width * 3; ++x) raw += static_cast<char>((x * 7 + y * 13) & 0xff);
    }
    const std::string stream = corvale::test::zlibStored(raw);
    std::vector<std::string> chunks{corvale::test::pngHeaderChunk(width, height, 8, 2)};
    for (std::size_t at = 0; at < stream.size(); at += 1 << 20)
        chunks.push_back(corvale::test::pngChunk("IDAT", stream.substr(at, 1 << 20)));
    return corvale::test::pngFile(chunks);
}

class DesktopClipboardTest : public corvale::test::TempHome {
protected:
    // One X server for the process, with a client that stays as long: the server ends when
    // its last client leaves, and between one xclip and the next there may be no other.
    struct Desktop {
        corvale::test::XvfbServer server;
        pid_t keeper = -1;
        Desktop() {
            if (server.start().empty()) return;
            setenv("DISPLAY", server.display().c_str(), 1);
            keeper = startKeeper();
        }
        ~Desktop() {
            Xclip::release(keeper);
            server.stop();
        }
    };

    static corvale::test::XvfbServer& server() {
        static Desktop desktop;
        return desktop.server;
    }

    // xprop watching the root window: connected once it has printed the first property.
    static pid_t startKeeper() {
        int out[2];
        if (::pipe(out) != 0) return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, out[1]);
        std::string args[] = {"/usr/bin/xprop", "-root", "-spy"};
        char* argv[] = {args[0].data(), args[1].data(), args[2].data(), nullptr};
        pid_t pid = -1;
        if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        char first = 0;
        if (pid > 0 && ::read(out[0], &first, 1) != 1) pid = -1;
        // The pipe stays open for reading (xprop would end on a closed one) and fills
        // slowly: only root property changes reach it.
        return pid;
    }

    void SetUp() override {
        ASSERT_FALSE(server().display().empty()) << "Xvfb could not be started";
        TempHome::SetUp();
        setenv("DISPLAY", server().display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        // Rivelle and the kit's child run as a user's would, not with the recording platform.
        unsetenv("CORVALE_PLATFORM");
        root_ = PasteboardStore::defaultRoot();
    }

    void TearDown() override {
        // Our owner ends when another application takes the clipboard.
        auto blank = writeFile("blank.txt", "");
        pid_t taker = Xclip::hold(blank);
        EXPECT_TRUE(corvale::test::eventually([&] { return corvale::test::clipboardOwners(root_) == 0; }));
        Xclip::release(taker);
        setenv("CORVALE_PLATFORM", "recording", 1);
        TempHome::TearDown();
    }

    corvale::test::ProcessRun rivelle(const std::vector<std::string>& files) {
        std::vector<std::string> args{kRivelle, "--"};
        args.insert(args.end(), files.begin(), files.end());
        return corvale::test::runProcess(args);
    }

    // Until the desktop offers `bytes` under `target`.
    ::testing::AssertionResult desktopOffers(const std::string& target, const std::string& bytes) {
        std::optional<std::string> last;
        if (corvale::test::eventually([&] { return (last = Xclip::read(target)) == bytes; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << target << " gave "
                                             << (last ? std::to_string(last->size()) + " bytes" : "nothing")
                                             << ", not the " << bytes.size() << " expected";
    }

    int owners() const { return corvale::test::clipboardOwners(root_); }

    // Another application takes the clipboard, which ends our owner.
    void endOwners() {
        pid_t taker = Xclip::hold(writeFile("taker.txt", "taken"));
        EXPECT_TRUE(corvale::test::eventually([&] { return owners() == 0; }));
        Xclip::release(taker);
    }

    std::filesystem::path ownerLock() const { return DesktopClipboard::ownerLockPath(root_, server().display()); }

    std::filesystem::path root_;
};

struct ImageCase {
    const char* label;
    const char* fixture;
    const char* sourceMime;  // offered beside image/png with the original bytes; null for a PNG
};

class DesktopClipboardImages : public DesktopClipboardTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(DesktopClipboardImages, ReachTheDesktopAfterRivelleExits) {
    const auto& c = GetParam();
    const auto file = corvale::test::fixture(std::string("Graphics/") + c.fixture);
    auto run = rivelle({file.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // The store holds what the quick action made: the PNG as it is, or the converted one.
    auto png = PasteboardStore("general").dataForType(NSPasteboardType::png);
    ASSERT_TRUE(png);
    if (!c.sourceMime) {
        EXPECT_EQ(png->string(), corvale::test::fileBytes(file));
    }
    EXPECT_EQ(png->string().substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // No waiting: the quick action ends once the desktop has its image.
    EXPECT_EQ(Xclip::read("image/png"), png->string());
    if (c.sourceMime) {
        EXPECT_EQ(Xclip::read(c.sourceMime), corvale::test::fileBytes(file));
    }
    auto targets = Xclip::read("TARGETS");
    ASSERT_TRUE(targets);
    EXPECT_NE(targets->find("TARGETS"), std::string::npos) << *targets;
    EXPECT_NE(targets->find("image/png"), std::string::npos) << *targets;
    EXPECT_EQ(owners(), 1);
}

INSTANTIATE_TEST_SUITE_P(Images, DesktopClipboardImages,
                         ::testing::Values(ImageCase{"png", "rgba.png", nullptr},
                                           ImageCase{"jpeg", "photo.jpg", "image/jpeg"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(DesktopClipboardTest, ASecondRunReplacesTheImageAndOneOwnerServes) {
    const auto first = corvale::test::fixture("Graphics/rgba.png");
    const auto second = corvale::test::fixture("Graphics/grey16.png");
    ASSERT_EQ(rivelle({first.string()}).status, 0);
    ASSERT_TRUE(desktopOffers("image/png", corvale::test::fileBytes(first)));
    ASSERT_EQ(rivelle({second.string()}).status, 0);
    // The running owner said it serves the new image before the second run ended.
    EXPECT_EQ(Xclip::read("image/png"), corvale::test::fileBytes(second));
    EXPECT_EQ(owners(), 1);
}

TEST_F(DesktopClipboardTest, AnotherApplicationTakingTheClipboardEndsOurOwnerAndCountsOnce) {
    const auto png = corvale::test::fixture("Graphics/rgba.png");
    ASSERT_EQ(rivelle({png.string()}).status, 0);
    ASSERT_TRUE(desktopOffers("image/png", corvale::test::fileBytes(png)));
    PasteboardStore store("general");
    const int before = store.changeCount();

    pid_t taker = Xclip::hold(writeFile("note.txt", "from another application"));
    EXPECT_TRUE(corvale::test::eventually([&] { return owners() == 0; }));
    EXPECT_EQ(store.changeCount(), before + 1);

    // Our pasteboard reads the other application's text now, and the count stays put.
    DesktopClipboardBackend backend("general", server().display(), kHelper);
    EXPECT_EQ(backend.itemTypes(), (std::vector<std::vector<std::string>>{{NSPasteboardType::string}}));
    auto text = backend.dataForType(NSPasteboardType::string);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), "from another application");
    EXPECT_EQ(backend.changeCount(), before + 1);
    Xclip::release(taker);
}

TEST_F(DesktopClipboardTest, AWriteServedAfterAnotherApplicationTookTheClipboardStaysOnTheDesktop) {
    // Another application takes the clipboard while our owner is busy; a write comes before
    // the owner reads that news. Serving the write takes the clipboard back, so the news is
    // stale by then: the owner must not end with the newest image, nor mark the store as
    // another application's.
    const auto first = corvale::test::fixture("Graphics/rgba.png");
    const auto second = corvale::test::fixture("Graphics/grey16.png");
    ASSERT_EQ(rivelle({first.string()}).status, 0);
    ASSERT_TRUE(desktopOffers("image/png", corvale::test::fileBytes(first)));
    const auto owner = corvale::test::clipboardOwnerPids(root_);
    ASSERT_EQ(owner.size(), 1u);
    PasteboardStore store("general");
    const int before = store.changeCount();

    // Asked of the server: a reader would wait for ever on the stopped owner.
    auto x = XConnection::open(server().display());
    ASSERT_TRUE(x);
    auto selectionOwner = [&] {
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(x->get(), xcb_get_selection_owner(x->get(), x->atom("CLIPBOARD")), nullptr);
        const xcb_window_t window = reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
        std::free(reply);
        return window;
    };
    const xcb_window_t ours = selectionOwner();
    ::kill(owner[0], SIGSTOP);
    // Whatever fails below, the owner is not left stopped.
    std::unique_ptr<const pid_t, void (*)(const pid_t*)> resume(&owner[0], [](const pid_t* pid) { ::kill(*pid, SIGCONT); });
    pid_t taker = Xclip::hold(writeFile("note.txt", "from another application"));
    EXPECT_TRUE(corvale::test::eventually([&] {
        const xcb_window_t now = selectionOwner();
        return now != ours && now != XCB_WINDOW_NONE;
    }));
    corvale::test::ProcessRun second_run;
    std::thread writer([&] { second_run = rivelle({second.string()}); });
    // The write is in the store, and its writer waits for the stopped owner's answer.
    EXPECT_TRUE(corvale::test::eventually([&] { return store.changeCount() > before; }));
    ::kill(owner[0], SIGCONT);
    writer.join();
    EXPECT_EQ(second_run.status, 0);
    EXPECT_TRUE(desktopOffers("image/png", corvale::test::fileBytes(second)));
    auto stored = store.dataForType(NSPasteboardType::png);
    ASSERT_TRUE(stored) << "the store was marked as another application's";
    EXPECT_EQ(stored->string(), corvale::test::fileBytes(second));
    EXPECT_EQ(owners(), 1);
    Xclip::release(taker);
}

TEST_F(DesktopClipboardTest, AForeignClipboardFoundByAReaderCountsOnce) {
    // No owner of ours ever ran: the first read finds the other application's text.
    pid_t taker = Xclip::hold(writeFile("note.txt", "already there"));
    ASSERT_TRUE(corvale::test::eventually([] { return Xclip::read("UTF8_STRING") == std::string("already there"); }));
    DesktopClipboardBackend backend("general", server().display(), kHelper);
    const int before = backend.changeCount();
    auto contents = backend.contents();
    ASSERT_EQ(contents.items.size(), 1u);
    EXPECT_EQ(contents.items[0].stringForType(NSPasteboardType::string), "already there");
    EXPECT_EQ(backend.changeCount(), before + 1);
    backend.itemTypes();
    EXPECT_EQ(backend.changeCount(), before + 1);
    Xclip::release(taker);
}

TEST_F(DesktopClipboardTest, TextAndFileLinksCarryTheirDesktopNames) {
    DesktopClipboardBackend backend("general", server().display(), kHelper);
    NSPasteboardItem text, link;
    text.setString("Grüße, clipboard", NSPasteboardType::string);
    link.setString("file:///tmp/a%20b.png", NSPasteboardType::fileURL);
    backend.replace({text, link});
    ASSERT_TRUE(desktopOffers("UTF8_STRING", "Grüße, clipboard"));
    for (const char* alias : {"text/plain;charset=utf-8", "TEXT", "STRING"})
        EXPECT_TRUE(Xclip::read(alias)) << alias;
    EXPECT_EQ(Xclip::read("text/plain;charset=utf-8"), "Grüße, clipboard");
    auto uris = Xclip::read("text/uri-list");
    ASSERT_TRUE(uris);
    EXPECT_EQ(uris->substr(0, uris->find_first_of("\r\n")), "file:///tmp/a%20b.png");
    // Our own generation is read from the store, not from the desktop.
    EXPECT_EQ(backend.itemTypes().size(), 2u);
}

TEST_F(DesktopClipboardTest, EightRunsAtOnceLeaveOneOwnerAndOneWholeImage) {
    std::vector<std::filesystem::path> images;
    for (int i = 0; i < 8; ++i) {
        // Eight different PNGs, each large enough that writes overlap.
        std::string png = largePng(1 + i % 3);
        images.push_back(writeFile("image-" + std::to_string(i) + ".png", png));
    }
    std::vector<std::thread> runs;
    std::vector<int> statuses(8, -1);
    for (int i = 0; i < 8; ++i)
        runs.emplace_back([&, i] { statuses[i] = rivelle({images[i].string()}).status; });
    for (auto& run : runs) run.join();
    for (int status : statuses) EXPECT_EQ(status, 0);
    auto stored = PasteboardStore("general").dataForType(NSPasteboardType::png);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(desktopOffers("image/png", stored->string()));
    EXPECT_TRUE(corvale::test::eventually([&] { return owners() == 1; })) << owners() << " owners";
    bool whole = false;
    for (const auto& image : images) whole = whole || corvale::test::fileBytes(image) == stored->string();
    EXPECT_TRUE(whole);
}

// The store's folder entries that are no item a manifest names: temporaries of copies made
// ahead and of manifests.
std::vector<std::string> temporaries(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".", 0) == 0) found.push_back(name);
    }
    return found;
}

std::size_t itemFiles(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().filename().string().rfind("item-", 0) == 0;
    return count;
}

TEST_F(DesktopClipboardTest, SeveralPngsLeaveOneOfThemWholeAndNoCopyBehind) {
    // Each PNG after the first is copied into the store while the action pauses: the one that
    // stays must be whole, its own, on the desktop too, and no copy made ahead may stay.
    std::vector<std::filesystem::path> images;
    for (int i = 0; i < 5; ++i) images.push_back(writeFile("many-" + std::to_string(i) + ".png", largePng(1 + i)));
    std::vector<std::string> files;
    for (const auto& image : images) files.push_back(image.string());
    auto run = rivelle(files);
    ASSERT_EQ(run.status, 0) << run.err;

    auto stored = PasteboardStore("general").dataForType(NSPasteboardType::png);
    ASSERT_TRUE(stored);
    bool whole = false;
    for (const auto& image : images) whole = whole || corvale::test::fileBytes(image) == stored->string();
    EXPECT_TRUE(whole) << stored->count() << " bytes, none of the selected files";
    EXPECT_TRUE(desktopOffers("image/png", stored->string()));
    const auto folder = root_ / "general";
    EXPECT_EQ(temporaries(folder), std::vector<std::string>{});
    EXPECT_EQ(itemFiles(folder), 1u);
}

TEST_F(DesktopClipboardTest, ACopyLeftByAKilledRunIsRemovedByTheNextWrite) {
    std::vector<std::string> files;
    for (int i = 0; i < 20; ++i) files.push_back(writeFile("killed-" + std::to_string(i) + ".png", largePng(2)).string());
    const auto folder = root_ / "general";
    {
        std::vector<std::string> arguments{"--"};
        arguments.insert(arguments.end(), files.begin(), files.end());
        corvale::test::WatchedProcess killed(kRivelle, arguments);
        ASSERT_TRUE(killed.started());
        // Killed while a copy made ahead waits for its write.
        ASSERT_TRUE(corvale::test::eventually([&] {
            std::error_code error;
            if (!std::filesystem::exists(folder, error)) return false;
            for (const auto& name : temporaries(folder))
                if (name.rfind(".item.tmp-", 0) == 0) return true;
            return false;
        }));
        ::kill(killed.pid(), SIGKILL);
        EXPECT_EQ(killed.waitForExit(), 128 + SIGKILL);
    }
    const auto last = writeFile("after.png", largePng(1));
    ASSERT_EQ(rivelle({last.string()}).status, 0);
    EXPECT_EQ(temporaries(folder), std::vector<std::string>{});
    EXPECT_EQ(itemFiles(folder), 1u);
    EXPECT_TRUE(desktopOffers("image/png", corvale::test::fileBytes(last)));
}

TEST_F(DesktopClipboardTest, ThirtyMegabytePngIsServedWhole) {
    const auto file = writeFile("large.png", largePng(30));
    ASSERT_GT(std::filesystem::file_size(file), 30u << 20);
    ASSERT_EQ(rivelle({file.string()}).status, 0);
    EXPECT_TRUE(desktopOffers("image/png", corvale::test::fileBytes(file)));
}

TEST_F(DesktopClipboardTest, QueuedTextsArriveInOrderHalfASecondApart) {
    pid_t child = corvale::test::spawnSelf("queue-child", "CORVALE_CLIPBOARD_QUEUE_CHILD", "1");
    ASSERT_GT(child, 0);
    std::vector<std::string> seen;
    std::vector<std::chrono::steady_clock::time_point> when;
    corvale::test::eventually(
        [&] {
            auto text = Xclip::read("UTF8_STRING");
            if (text && (seen.empty() || seen.back() != *text)) {
                seen.push_back(*text);
                when.push_back(std::chrono::steady_clock::now());
            }
            return !seen.empty() && seen.back() == "third";
        },
        std::chrono::seconds(20));
    EXPECT_TRUE(corvale::test::waitForExit(child, std::chrono::seconds(20)));
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "third"}));
    // Each text is held for half a second before the next replaces it; seen late or early by
    // a poll, the gap still stays well above a quarter second. The first reaches the desktop
    // only once the owner has started, which takes some of its half second.
    for (std::size_t i = 2; i < when.size(); ++i)
        EXPECT_GT(when[i] - when[i - 1], std::chrono::milliseconds(250)) << seen[i];
}

}  // namespace

namespace {

TEST_F(DesktopClipboardTest, ATypeDeclaredWithoutBytesIsNotOfferedAsEmptyText) {
    DesktopClipboardBackend backend("general", server().display(), kHelper);
    const int count = backend.replace({NSPasteboardItem({{NSPasteboardType::string, nullptr}})});
    // Refused, not answered with nothing: a reader never pastes an empty text.
    auto targets = Xclip::read("TARGETS");
    ASSERT_TRUE(targets);
    EXPECT_EQ(targets->find("UTF8_STRING"), std::string::npos) << *targets;
    EXPECT_FALSE(Xclip::read("UTF8_STRING"));
    ASSERT_TRUE(backend.setData(count, 0, NSPasteboardType::string, PasteboardData::inMemory(Data::fromString("now"))));
    EXPECT_EQ(Xclip::read("UTF8_STRING"), "now");
}

// What xclip cannot ask: several targets in one request, and when we took the selection.
TEST_F(DesktopClipboardTest, TheOwnerAnswersMultipleAndTimestamp) {
    DesktopClipboardBackend backend("general", server().display(), kHelper);
    NSPasteboardItem text;
    text.setString("several at once", NSPasteboardType::string);
    backend.replace({text});
    ASSERT_TRUE(desktopOffers("UTF8_STRING", "several at once"));

    auto x = XConnection::open(server().display());
    ASSERT_TRUE(x);
    const xcb_atom_t clipboard = x->atom("CLIPBOARD"), pairProperty = x->atom("PAIRS"), textProperty = x->atom("P1"),
                     missingProperty = x->atom("P2"), stampProperty = x->atom("P3");
    auto convert = [&](xcb_atom_t target, xcb_atom_t property) {
        xcb_convert_selection(x->get(), x->window(), clipboard, target, property, XCB_CURRENT_TIME);
        xcb_generic_event_t* event = x->waitFor(
            [](const xcb_generic_event_t& e) { return (e.response_type & 0x7f) == XCB_SELECTION_NOTIFY; },
            std::chrono::seconds(5));
        if (!event) return xcb_atom_t{XCB_ATOM_NONE};
        const xcb_atom_t answered = reinterpret_cast<xcb_selection_notify_event_t*>(event)->property;
        std::free(event);
        return answered;
    };
    auto property = [&](xcb_atom_t name, xcb_atom_t* type) {
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(x->get(), xcb_get_property(x->get(), 0, x->window(), name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16), nullptr);
        std::string bytes(static_cast<const char*>(xcb_get_property_value(reply)),
                          static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        *type = reply->type;
        std::free(reply);
        return bytes;
    };

    const xcb_atom_t pairs[] = {x->atom("UTF8_STRING"), textProperty, x->atom("image/x-nothing"), missingProperty};
    xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, x->window(), pairProperty, x->atom("ATOM_PAIR"), 32, 4, pairs);
    ASSERT_EQ(convert(x->atom("MULTIPLE"), pairProperty), pairProperty);
    xcb_atom_t type = 0;
    const std::string answered = property(pairProperty, &type);
    ASSERT_EQ(answered.size(), sizeof pairs);
    const auto* atoms = reinterpret_cast<const xcb_atom_t*>(answered.data());
    EXPECT_EQ(atoms[1], textProperty);
    EXPECT_EQ(atoms[3], xcb_atom_t{XCB_ATOM_NONE}) << "a target not offered is refused within the list";
    EXPECT_EQ(property(textProperty, &type), "several at once");
    EXPECT_EQ(type, x->atom("UTF8_STRING"));

    ASSERT_EQ(convert(x->atom("TIMESTAMP"), stampProperty), stampProperty);
    const std::string stamp = property(stampProperty, &type);
    EXPECT_EQ(type, xcb_atom_t{XCB_ATOM_INTEGER});
    ASSERT_EQ(stamp.size(), 4u);
    EXPECT_NE(*reinterpret_cast<const std::uint32_t*>(stamp.data()), 0u);
}

TEST_F(DesktopClipboardTest, SigtermEndsTheOwnerWithItsLockFreeAndTheStoreAsItWas) {
    const auto png = corvale::test::fixture("Graphics/rgba.png");
    ASSERT_EQ(rivelle({png.string()}).status, 0);
    const auto pids = corvale::test::clipboardOwnerPids(root_);
    ASSERT_EQ(pids.size(), 1u);
    PasteboardStore store("general");
    const int count = store.changeCount();

    ASSERT_EQ(::kill(pids[0], SIGTERM), 0);
    EXPECT_TRUE(corvale::test::eventually([&] { return owners() == 0; }));
    EXPECT_FALSE(DesktopClipboard::ownerRunning(ownerLock()));
    EXPECT_EQ(store.changeCount(), count);
    auto stored = store.dataForType(NSPasteboardType::png);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->string(), corvale::test::fileBytes(png));

    // The lock is free: the next write has an owner again.
    const auto second = corvale::test::fixture("Graphics/grey16.png");
    ASSERT_EQ(rivelle({second.string()}).status, 0);
    EXPECT_EQ(Xclip::read("image/png"), corvale::test::fileBytes(second));
    EXPECT_EQ(owners(), 1);
}

TEST_F(DesktopClipboardTest, AnOwnerStartedAheadOfAWriteThatNeverComesEndsWithItsWriter) {
    pid_t taker = Xclip::hold(writeFile("kept.txt", "kept"));
    ASSERT_TRUE(corvale::test::eventually([] { return Xclip::read("UTF8_STRING") == std::string("kept"); }));
    auto run = rivelle({writeFile("notes.txt", "not an image").string()});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(corvale::test::eventually([&] { return owners() == 0; }));
    // The other application's clipboard was never touched.
    EXPECT_EQ(Xclip::read("UTF8_STRING"), "kept");
    EXPECT_FALSE(DesktopClipboard::ownerRunning(ownerLock()));
    Xclip::release(taker);
}

TEST_F(DesktopClipboardTest, ALinkOrFifoAsTheOwnerLockKeepsNoImageOffTheDesktop) {
    const auto png = corvale::test::fixture("Graphics/rgba.png");
    const auto target = writeFile("elsewhere.lock", "");
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link");
        ::mkdir(root_.parent_path().c_str(), 0700);
        ::mkdir(root_.c_str(), 0700);
        std::filesystem::remove(ownerLock());
        if (fifo) ASSERT_EQ(::mkfifo(ownerLock().c_str(), 0600), 0);
        else std::filesystem::create_symlink(target, ownerLock());
        EXPECT_FALSE(DesktopClipboard::ownerRunning(ownerLock()));

        ASSERT_EQ(rivelle({png.string()}).status, 0);
        EXPECT_EQ(Xclip::read("image/png"), corvale::test::fileBytes(png));
        EXPECT_EQ(owners(), 1);
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(ownerLock())));
        EXPECT_TRUE(DesktopClipboard::ownerRunning(ownerLock()));
        endOwners();
    }
}

TEST_F(DesktopClipboardTest, AFifoAsTheManifestWedgesNeitherTheOwnerNorLaterRuns) {
    const auto first = corvale::test::fixture("Graphics/rgba.png");
    ASSERT_EQ(rivelle({first.string()}).status, 0);
    ASSERT_EQ(owners(), 1);
    const auto manifest = PasteboardStore("general").folder() / "manifest.json";
    std::filesystem::remove(manifest);
    ASSERT_EQ(::mkfifo(manifest.c_str(), 0600), 0);

    // Losing the clipboard, the owner marks the store: it must not wait on the FIFO holding
    // the store's lock.
    pid_t taker = Xclip::hold(writeFile("note.txt", "another application"));
    EXPECT_TRUE(corvale::test::eventually([&] { return owners() == 0; }));
    Xclip::release(taker);

    const auto second = corvale::test::fixture("Graphics/grey16.png");
    auto run = corvale::test::runProcess({"/usr/bin/timeout", "20", kRivelle, "--", second.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Xclip::read("image/png"), corvale::test::fileBytes(second));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(manifest)));
}

}  // namespace
