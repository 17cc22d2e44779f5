/*
 * Checks the uniform type catalog from three sides: the built-in constants with their identifier,
 * extension, MIME type and conformance; lookups by identifier, filename extension and MIME type;
 * and typeOfFile, which types a path on disk. The typeOfFile tests use a TempHome subclass that
 * copies signature fixtures or writes files under a temporary home, so each case sets a file's
 * bytes against its name. Cases are table-driven, and SCOPED_TRACE makes a failing row name
 * itself.
 */
#include "System/Foundation/UTType.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TempHome.h"

namespace fs = std::filesystem;
using sys::URL;
using sys::UTType;

namespace {

// Every image constant must report its own identifier, extension and MIME type. Each must also
// conform up the chain through image, data and item, but never to text.
TEST(UTTypeConstants, ImageFormatsAreImagesWithTheirExtensionAndMIMEType) {
    struct Case {
        UTType type;
        const char* identifier;
        const char* ext;
        const char* mime;
    };
    const Case cases[] = {
        {UTType::png(), "public.png", "png", "image/png"},
        {UTType::jpeg(), "public.jpeg", "jpeg", "image/jpeg"},
        {UTType::gif(), "com.compuserve.gif", "gif", "image/gif"},
        {UTType::tiff(), "public.tiff", "tiff", "image/tiff"},
        {UTType::webP(), "org.webmproject.webp", "webp", "image/webp"},
        {UTType::bmp(), "com.microsoft.bmp", "bmp", "image/bmp"},
        {UTType::heic(), "public.heic", "heic", "image/heic"},
        {UTType::heif(), "public.heif", "heif", "image/heif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(c.type.identifier(), c.identifier);
        EXPECT_EQ(c.type.preferredFilenameExtension(), c.ext);
        EXPECT_EQ(c.type.preferredMIMEType(), c.mime);
        EXPECT_TRUE(c.type.conforms(UTType::image()));
        EXPECT_TRUE(c.type.conforms(UTType::data()));
        EXPECT_TRUE(c.type.conforms(UTType::item()));
        // Conformance follows the hierarchy in one direction only, so sharing the item ancestor
        // must not make an image conform to text.
        EXPECT_FALSE(c.type.conforms(UTType::text()));
    }
}

// conforms is reflexive (item to item) but not symmetric: heic conforms to heif while heif does
// not conform to heic, and a supertype such as image never conforms to its subtype png. Folder
// conforms to directory but not to data, and json is text without being plain text.
TEST(UTTypeConstants, Conformance) {
    struct Case {
        UTType type;
        UTType other;
        bool conforms;
    };
    const Case cases[] = {
        {UTType::heic(), UTType::heif(), true},
        {UTType::heif(), UTType::heic(), false},
        {UTType::image(), UTType::png(), false},
        {UTType::item(), UTType::item(), true},
        {UTType::item(), UTType::data(), false},
        {UTType::folder(), UTType::directory(), true},
        {UTType::folder(), UTType::data(), false},
        {UTType::applicationBundle(), UTType::bundle(), true},
        {UTType::applicationBundle(), UTType::executable(), true},
        {UTType::utf8PlainText(), UTType::text(), true},
        {UTType::pythonScript(), UTType::sourceCode(), true},
        {UTType::json(), UTType::text(), true},
        {UTType::json(), UTType::plainText(), false},
        {UTType::mp3(), UTType::audiovisualContent(), true},
        {UTType::mp3(), UTType::movie(), false},
        {UTType::epub(), UTType::archive(), true},
        {UTType::fileURL(), UTType::url(), true},
        {UTType::svg(), UTType::image(), true},
    };
    for (const auto& c : cases) {
        // The rows have no name of their own, so the trace shows both identifiers, for example
        // "public.heif -> public.heic".
        SCOPED_TRACE(c.type.identifier() + " -> " + c.other.identifier());
        EXPECT_EQ(c.type.conforms(c.other), c.conforms);
    }
}

// supertypes lists ancestors nearest first, each once: png gives image, data, content, item, and
// the root item has none. isSubtype is strict, so png is not a subtype of itself, unlike conforms.
TEST(UTTypeConstants, SupertypesComeNearestFirstAndOnce) {
    std::vector<std::string> ids;
    for (const auto& t : UTType::png().supertypes()) ids.push_back(t.identifier());
    EXPECT_EQ(ids, (std::vector<std::string>{"public.image", "public.data", "public.content",
                                             "public.item"}));
    EXPECT_TRUE(UTType::item().supertypes().empty());
    EXPECT_TRUE(UTType::png().isSubtype(UTType::image()));
    EXPECT_TRUE(UTType::image().isSupertype(UTType::png()));
    EXPECT_FALSE(UTType::png().isSubtype(UTType::png()));
}

// Identifier lookup ignores case (PUBLIC.PNG finds png) and gives an empty optional for an unknown
// or empty identifier. It also reaches catalog types that have no constant, such as the
// quicktime-image one with extension qtif.
TEST(UTTypeLookup, ByIdentifierExtensionAndMIMEType) {
    EXPECT_EQ(UTType::type("public.image"), UTType::image());
    EXPECT_EQ(UTType::type("PUBLIC.PNG"), UTType::png());
    EXPECT_EQ(UTType::type("com.apple.quicktime-image")->preferredFilenameExtension(), "qtif");
    EXPECT_FALSE(UTType::type("org.example.nothing"));
    EXPECT_FALSE(UTType::type(""));

    struct ExtCase {
        const char* ext;
        std::optional<UTType> type;
    };
    // Extensions match regardless of case, with or without one leading dot. Alternative spellings
    // (JPE, tif, hif) give the same type as the preferred extension, while an empty extension or a
    // lone dot finds nothing.
    const ExtCase exts[] = {
        {"png", UTType::png()},   {"PNG", UTType::png()},     {".jpg", UTType::jpeg()},
        {"JPE", UTType::jpeg()},  {"tif", UTType::tiff()},    {"heic", UTType::heic()},
        {"hif", UTType::heif()},  {"txt", UTType::plainText()}, {"app", UTType::applicationBundle()},
        {"prefpane", UTType::systemPreferencesPane()},
        {"", std::nullopt},       {".", std::nullopt},        {"nope", std::nullopt},
    };
    for (const auto& c : exts) {
        SCOPED_TRACE(c.ext);
        EXPECT_EQ(UTType::typeWithFilenameExtension(c.ext), c.type);
    }

    struct MimeCase {
        const char* mime;
        std::optional<UTType> type;
    };
    // MIME lookup also ignores case and drops parameters after a semicolon. It accepts alias forms
    // such as x-ms-bmp and maps the generic octet-stream type to data. A bare ";" leaves an empty
    // type, which finds nothing.
    const MimeCase mimes[] = {
        {"image/png", UTType::png()},
        {"IMAGE/JPEG", UTType::jpeg()},
        {"image/x-ms-bmp", UTType::bmp()},
        {"text/plain; charset=utf-8", UTType::plainText()},
        {"application/json", UTType::json()},
        {"application/octet-stream", UTType::data()},
        {"image/unknown-thing", std::nullopt},
        {"", std::nullopt},
        {";", std::nullopt},
    };
    for (const auto& c : mimes) {
        SCOPED_TRACE(c.mime);
        EXPECT_EQ(UTType::typeWithMIMEType(c.mime), c.type);
    }
}

// copyFixture copies a file from the types fixtures under a new name and returns its file URL. at
// only builds a URL, so the path may not exist, and write creates a file with the given bytes
// through the base class.
class UTTypeOfFile : public corvale::test::TempHome {
protected:
    URL copyFixture(const std::string& fixtureName, const std::string& as) {
        // copy_file with default options throws if the target already exists, so every target name
        // within one test must differ.
        fs::copy_file(corvale::test::fixture("types/" + fixtureName), home() / as);
        return URL::fileURLWithPath((home() / as).string());
    }
    URL at(const std::string& name) const { return URL::fileURLWithPath((home() / name).string()); }
    URL write(const std::string& name, const std::string& contents) {
        return URL::fileURLWithPath(writeFile(name, contents).string());
    }
};

// The bytes decide first: a PNG signature under a .jpg name, or with no extension, is still png,
// and a heic signature named .heif stays heic. A name whose type is narrower than the sniffed one
// refines it, so a heif signature named .heic becomes heic. Text formats carry no signature, so
// json, a C header and svg come from the extension.
TEST_F(UTTypeOfFile, ContentDecidesAndTheNameRefines) {
    struct Case {
        const char* fixture;
        const char* as;
        const char* expected;
    };
    const Case cases[] = {
        {"signature.png", "a.png", "public.png"},
        {"signature.jpg", "a.jpg", "public.jpeg"},
        {"signature.gif", "a.gif", "com.compuserve.gif"},
        {"signature.tiff", "a.tif", "public.tiff"},
        {"signature.webp", "a.webp", "org.webmproject.webp"},
        {"signature.bmp", "a.bmp", "com.microsoft.bmp"},
        {"signature.heic", "a.heic", "public.heic"},
        {"signature.heif", "a.heif", "public.heif"},
        {"signature.pdf", "a.pdf", "com.adobe.pdf"},
        // The bytes win over a wrong name, and stand alone without one.
        {"signature.png", "misnamed.jpg", "public.png"},
        {"signature.gif", "noextension", "com.compuserve.gif"},
        {"signature.heic", "heic-named.heif", "public.heic"},
        // A name more precise than the bytes refines them.
        {"signature.heif", "heif-named.heic", "public.heic"},
        // Kinds of text are told by name.
        {"object.json", "data.json", "public.json"},
        {"header.h", "header.h", "public.c-header"},
        {"drawing.svg", "drawing.svg", "public.svg-image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.as);
        EXPECT_EQ(UTType::typeOfFile(copyFixture(c.fixture, c.as)).identifier(), c.expected);
    }
}

// Text content limits what the name may claim, so notes.png holding plain text is text and not an
// image. Markup bytes under a .txt name stay plain text rather than being sniffed as HTML.
TEST_F(UTTypeOfFile, TextIsNeverAnImageWhateverItsName) {
    const UTType type = UTType::typeOfFile(write("notes.png", "just some notes\n"));
    EXPECT_FALSE(type.conforms(UTType::image()));
    EXPECT_TRUE(type.conforms(UTType::text()));
    EXPECT_EQ(UTType::typeOfFile(write("page.txt", "<html><body>hi</body></html>\n")),
              UTType::plainText());
}

TEST_F(UTTypeOfFile, UnknownOrEmptyContentFallsBackToTheName) {
    // The length 8 is passed explicitly because the literal holds a zero byte, which would
    // otherwise end the string early.
    const std::string binary("\x01\x02\x03\x04\xfe\xff\x00\x10", 8);
    EXPECT_EQ(UTType::typeOfFile(write("blob.png", binary)), UTType::png());
    EXPECT_EQ(UTType::typeOfFile(write("blob.xyz", binary)), UTType::data());
    EXPECT_EQ(UTType::typeOfFile(write("blob", binary)), UTType::data());
    EXPECT_EQ(UTType::typeOfFile(write("empty.png", "")), UTType::png());
    EXPECT_EQ(UTType::typeOfFile(write("empty", "")), UTType::data());
}

// A path with nothing on disk is typed from its extension alone instead of failing. An unknown
// extension or no extension gives data.
TEST_F(UTTypeOfFile, MissingFilesAreTypedByName) {
    EXPECT_EQ(UTType::typeOfFile(at("gone.gif")), UTType::gif());
    EXPECT_EQ(UTType::typeOfFile(at("gone")), UTType::data());
    EXPECT_EQ(UTType::typeOfFile(at("gone.weird")), UTType::data());
}

// A directory is a folder even with a file-like extension such as pictures.png. The exception is a
// .app directory, which becomes applicationBundle.
TEST_F(UTTypeOfFile, FoldersAndSpecialFiles) {
    fs::create_directories(home() / "plain");
    fs::create_directories(home() / "Tool.app");
    fs::create_directories(home() / "pictures.png");
    EXPECT_EQ(UTType::typeOfFile(at("plain")), UTType::folder());
    EXPECT_EQ(UTType::typeOfFile(at("Tool.app")), UTType::applicationBundle());
    EXPECT_EQ(UTType::typeOfFile(at("pictures.png")), UTType::folder());

    // A pipe named like an image: typed without waiting for a writer, and not an image.
    const fs::path fifo = home() / "pipe.png";
    // ASSERT ends the test if the pipe cannot be made, since the rest depends on it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading with no writer would block, so this call returning at all is part
    // of the check. The result must not conform even to data, which keeps special files out of the
    // content branch.
    const UTType type = UTType::typeOfFile(at("pipe.png"));
    EXPECT_FALSE(type.conforms(UTType::data()));
}

// Eight threads each type two files fifty times. Each counter is written by one thread only, so
// the shared state under test is whatever typeOfFile keeps internally. Every count must end at
// zero.
TEST_F(UTTypeOfFile, IsSafeFromManyThreads) {
    const URL png = copyFixture("signature.png", "a.png");
    const URL gif = copyFixture("signature.gif", "b.gif");
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        // t is captured by value so each thread keeps its own index. The rest is captured by
        // reference and stays alive because every thread is joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                if (UTType::typeOfFile(png) != UTType::png()) ++wrong[t];
                if (UTType::typeOfFile(gif) != UTType::gif()) ++wrong[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

}  // namespace
