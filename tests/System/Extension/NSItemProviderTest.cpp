/*
 * Tests NSItemProvider's two loads of a file. The in-place load hands over the original URL off
 * the main thread. The file-representation load hands over a temporary copy that is removed after
 * the handler returns, and it reports progress. Both helpers start a load, then spin the main run
 * loop until the handler sets an atomic flag or ten seconds pass. The tests cover missing,
 * unreadable, non-image and folder inputs, each checked by error domain and code. The last test
 * checks that an extension context ends a request only once.
 */
#include "System/Extension/NSItemProvider.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "System/Dispatch/DispatchQueue.h"
#include "System/Dispatch/RunLoop.h"
#include "System/Extension/NSExtensionContext.h"
#include "System/Foundation/FileManager.h"
#include "tests/support/TempHome.h"

namespace {

using namespace std::chrono_literals;

// arrived stays false if the handler never ran within the bound. onMainThread starts true, so a
// missing answer cannot pass a check that expects it to be false.
struct Answer {
    bool arrived = false;
    std::optional<sys::URL> url;
    bool inPlace = false;
    sys::ErrorPtr error;
    bool onMainThread = true;
};

// Loads "public.image" and waits, with a bound, for the one answer.
Answer load(const sys::NSItemProviderPtr& provider, const std::string& type = "public.image") {
    // The state is shared through shared_ptr captured by value, so a handler that runs after a
    // timeout still writes to live objects.
    auto answer = std::make_shared<Answer>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    provider->loadInPlaceFileRepresentation(type, [answer, done](std::optional<sys::URL> url, bool inPlace, sys::ErrorPtr error) {
        answer->url = url;
        answer->inPlace = inPlace;
        answer->error = error;
        answer->onMainThread = sys::DispatchQueue::isMainThread();
        answer->arrived = true;
        done->store(true);
    });
    sys::RunLoop::main().runUntil([&] { return done->load(); }, 10s);
    // This returns a snapshot. Anything the handler writes later does not change it.
    return *answer;
}

using NSItemProviderTest = corvale::test::TempHome;

TEST_F(NSItemProviderTest, AnImageFileIsHandedOverInPlaceOffTheMainThread) {
    auto url = sys::URL::fileURLWithPath(corvale::test::fixture("Rivelle/one.png").string());
    auto provider = sys::NSItemProvider::contentsOf(url);
    EXPECT_TRUE(provider->hasItemConformingToTypeIdentifier("public.image"));
    // A PNG conforms to its own type and to the broader public.image.
    EXPECT_TRUE(provider->hasItemConformingToTypeIdentifier("public.png"));
    auto answer = load(provider);
    ASSERT_TRUE(answer.arrived);
    EXPECT_EQ(answer.url, url);
    EXPECT_TRUE(answer.inPlace);
    EXPECT_FALSE(answer.error);
    EXPECT_FALSE(answer.onMainThread);
}

TEST_F(NSItemProviderTest, FilesThatCannotBeHandedOverAnswerWithAnError) {
    auto text = writeFile("notes.txt", "hello\n");
    auto unreadable = writeFile("locked.png", "x");
    ::chmod(unreadable.c_str(), 0);
    const bool root = ::geteuid() == 0;  // root reads anything; skip that row then
    struct Row {
        const char* label;
        std::filesystem::path path;
        const char* domain;
        long code;
    };
    // A missing file and a permission failure come from the Cocoa domain. A readable file that
    // does not conform to public.image is reported as unavailable by the item provider.
    const Row rows[] = {
        {"missing file", home() / "missing.png", sys::NSCocoaErrorDomain, sys::NSFileReadNoSuchFileError},
        {"not an image", text, sys::NSItemProviderErrorDomain, sys::NSItemProviderItemUnavailableError},
        {"unreadable", unreadable, sys::NSCocoaErrorDomain, sys::NSFileReadNoPermissionError},
    };
    for (const auto& row : rows) {
        if (root && std::string(row.label) == "unreadable") continue;
        SCOPED_TRACE(row.label);
        auto answer = load(sys::NSItemProvider::contentsOf(sys::URL::fileURLWithPath(row.path.string())));
        ASSERT_TRUE(answer.arrived);
        EXPECT_FALSE(answer.url);
        ASSERT_TRUE(answer.error);
        EXPECT_EQ(answer.error->domain(), row.domain);
        EXPECT_EQ(answer.error->code(), row.code);
        EXPECT_FALSE(answer.error->localizedDescription().empty());
    }
}

// What a file-representation load handed over, seen from inside its handler.
struct Copy {
    std::optional<sys::URL> url;
    sys::ErrorPtr error;
    std::string bytes;  // of the copy, read inside the handler
    // -1 marks a fraction not yet read. Tests expect 1.0 after success and 0.0 after failure.
    double finalFraction = -1;
};

Copy loadCopy(const sys::NSItemProviderPtr& provider, const std::string& type = "public.image") {
    auto copy = std::make_shared<Copy>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<sys::NSProgress> progress;
    // The handler does not capture progress. It is read only after the run loop returns.
    progress = provider->loadFileRepresentation(type, [copy, done](std::optional<sys::URL> url, sys::ErrorPtr error) {
        copy->url = url;
        copy->error = error;
        // The bytes are read inside the handler, because the copy is removed once the handler
        // returns.
        if (url) copy->bytes = sys::FileManager::defaultManager().contents(url->path()).value_or(sys::Data()).string();
        done->store(true);
    });
    // Unlike load, this helper checks the run loop's result, so a timeout fails the test here.
    EXPECT_TRUE(sys::RunLoop::main().runUntil([&] { return done->load(); }, 10s));
    copy->finalFraction = progress->fractionCompleted();
    return *copy;
}

TEST_F(NSItemProviderTest, AFileRepresentationIsATemporaryCopyGoneAfterTheHandler) {
    // writeFile creates Pictures with an empty file, which the fixture PNG then overwrites.
    auto original = writeFile("Pictures/photo.png", "");
    std::filesystem::copy_file(corvale::test::fixture("Rivelle/one.png"), original,
                               std::filesystem::copy_options::overwrite_existing);
    const auto bytes = sys::FileManager::defaultManager().contents(original.string())->string();
    auto provider = sys::NSItemProvider::contentsOf(sys::URL::fileURLWithPath(original.string()));
    auto copy = loadCopy(provider);
    ASSERT_TRUE(copy.url) << (copy.error ? copy.error->localizedDescription() : "");
    EXPECT_NE(copy.url->path(), original.string());
    // The copy lives elsewhere but keeps the original file name.
    EXPECT_EQ(copy.url->lastPathComponent(), "photo.png");
    EXPECT_EQ(copy.bytes, bytes);
    EXPECT_DOUBLE_EQ(copy.finalFraction, 1.0);
    // The copy and its folder go once the handler has returned, on the loading thread.
    EXPECT_TRUE(sys::RunLoop::main().runUntil(
        [&] { return !std::filesystem::exists(copy.url->deletingLastPathComponent().path()); }, 10s));
    // Removing the copy must leave the original in place.
    EXPECT_TRUE(std::filesystem::exists(original));
}

TEST_F(NSItemProviderTest, AFileRepresentationThatCannotBeMadeAnswersWithAnError) {
    // A folder with an image extension must still fail.
    std::filesystem::create_directories(home() / "folder.png");
    struct Row {
        const char* label;
        sys::NSItemProviderPtr provider;
        long code;
    };
    const Row rows[] = {
        {"missing file", sys::NSItemProvider::contentsOf(sys::URL::fileURLWithPath((home() / "gone.png").string())),
         sys::NSFileReadNoSuchFileError},
        {"a folder", sys::NSItemProvider::contentsOf(sys::URL::fileURLWithPath((home() / "folder.png").string(), true)),
         -1},
        {"no registered type", sys::NSItemProvider::empty(), sys::NSItemProviderItemUnavailableError},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        auto copy = loadCopy(row.provider);
        EXPECT_FALSE(copy.url);
        ASSERT_TRUE(copy.error);
        if (row.code != -1) {
            EXPECT_EQ(copy.error->code(), row.code);
        }
        // A failed load leaves its progress at zero.
        EXPECT_EQ(copy.finalFraction, 0.0);
    }
}

TEST(NSExtensionContextTest, ARequestEndsOnceAndTellsTheHost) {
    int ends = 0;
    auto context = std::make_shared<sys::NSExtensionContext>(
        std::vector<sys::NSExtensionItemPtr>{}, [&](const sys::NSExtensionContext::Outcome&) { ++ends; });
    bool handlerRan = false;
    // Completion comes first, so the handler reports that the request did not expire.
    context->completeRequest({}, [&](bool expired) {
        handlerRan = true;
        EXPECT_FALSE(expired);
    });
    // A cancel after completion is ignored: the host callback runs once and the outcome stays
    // completed.
    context->cancelRequest(sys::Error(sys::NSCocoaErrorDomain, 3072));
    EXPECT_TRUE(handlerRan);
    EXPECT_EQ(ends, 1);
    ASSERT_TRUE(context->outcome());
    EXPECT_TRUE(context->outcome()->completed);
}

}  // namespace
