/*
 * Checks the URL helpers in three groups. The first only reads names and paths. The second asks
 * the file system about files in a temporary home. The third reads image sizes and audio lengths.
 * The URLExt fixture sets the app's bundle identifier before each test and resets the app after
 * it, and its file and folder helpers make entries under home(). Missing files and failed reads
 * are expected to give neutral values such as nullopt, 0, false or -1, and some also print one
 * line each to standard output.
 */
#include "CorvaleKit/foundation/URLExt.h"

#include "CorvaleKit/foundation/CorvaleApp.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/Dispatch/RunLoop.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaveFile.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using corvale::test::TempHome;
using namespace std::chrono_literals;

namespace {

// Set as the app's bundle identifier in SetUp and expected as a path component by the container
// test.
constexpr const char* kBundleID = "com.torvane.KitTests";

// isDirectory defaults to false, so the URL has no trailing slash; pass true for folders.
sys::URL fileURL(const std::string& path, std::optional<bool> isDirectory = false) {
    return sys::URL::fileURLWithPath(path, isDirectory);
}

// Text that cannot be parsed fails the current test but still returns an empty URL so the loop can
// go on.
sys::URL url(const std::string& text) {
    auto parsed = sys::URL::string(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(sys::URL());
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class URLExt : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // The identifier is set after the home is ready, and TearDown undoes the two steps in
        // reverse order.
        corvale::CorvaleApp::setBundleID(kBundleID);
    }
    void TearDown() override {
        corvale::CorvaleApp::resetForTesting();
        TempHome::TearDown();
    }
    // Writes contents under home() and returns its file URL; the contents default to "hello".
    sys::URL file(const std::string& name, const std::string& contents = "hello") {
        return fileURL(writeFile(name, contents).string());
    }
    sys::URL folder(const std::string& name) {
        fs::create_directories(home() / name);
        return sys::URL::fileURLWithPath((home() / name).string());
    }
};

// --- Names, types and forms: no file is touched.

TEST(URLExtNames, ImageFileTypeByExtension) {
    struct Case {
        const char* name;
        sys::ImageFormat type;
    };
    // The extension is compared without regard to case, and jpg and jpeg both give jpeg. Any other
    // extension, including tif and webp, or none at all, gives png. Only the last extension
    // counts.
    const Case cases[] = {
        {"a.PNG", sys::ImageFormat::png},   {"a.Jpg", sys::ImageFormat::jpeg},
        {"a.jpeg", sys::ImageFormat::jpeg}, {"a.BMP", sys::ImageFormat::bmp},
        {"a.tiff", sys::ImageFormat::tiff}, {"a.GiF", sys::ImageFormat::gif},
        {"a.tif", sys::ImageFormat::png},   {"a.webp", sys::ImageFormat::png},
        {"noext", sys::ImageFormat::png},   {"a.png.txt", sys::ImageFormat::png},
    };
    for (const auto& c : cases)
        EXPECT_EQ(corvale::imageFileType(fileURL("/tmp/" + std::string(c.name))), c.type) << c.name;
    // isAvif checks the extension only, ignoring case; "avi", and a file named "avif" with no dot,
    // are not AVIF.
    EXPECT_TRUE(corvale::isAvif(fileURL("/tmp/x.AVIF")));
    EXPECT_FALSE(corvale::isAvif(fileURL("/tmp/x.avi")));
    EXPECT_FALSE(corvale::isAvif(fileURL("/tmp/avif")));
}

TEST(URLExtNames, FileNameWithAndWithoutExtension) {
    struct Case {
        const char* path;
        const char* name;
        const char* stem;
    };
    // Only the last extension is removed, and a dot file keeps its whole name.
    const Case cases[] = {
        {"/a/photo.jpg", "photo.jpg", "photo"},
        {"/a/archive.tar.gz", "archive.tar.gz", "archive.tar"},
        {"/a/.hidden", ".hidden", ".hidden"},
        {"/a/README", "README", "README"},
        {"/a/my pictures.png", "my pictures.png", "my pictures"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(corvale::fileName(fileURL(c.path)), c.name);
        EXPECT_EQ(corvale::fileNameNoExt(fileURL(c.path)), c.stem);
    }
}

TEST(URLExtNames, FriendlyFolderPath) {
    struct Case {
        sys::URL url;
        const char* friendly;
    };
    // A leading "/Users/<name>" or "/home/<name>" becomes "~" only when something follows it. The
    // home folder itself, other volumes, and such names deeper in a path stay as they are. A
    // folder URL's trailing slash is not kept.
    const Case cases[] = {
        {fileURL("/Users/someone/Documents/", true), "~/Documents"},
        {fileURL("/Users/someone/Pictures/2024", true), "~/Pictures/2024"},
        {fileURL("/home/someone/Pictures/Holiday 2024", true), "~/Pictures/Holiday 2024"},
        {fileURL("/Users/someone", true), "/Users/someone"},
        {fileURL("/Volumes/Backup/Photos", true), "/Volumes/Backup/Photos"},
        {fileURL("/srv/Users/someone/x", true), "/srv/Users/someone/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(corvale::friendlyFolderPath(c.url), c.friendly) << c.url.absoluteString();
}

TEST(URLExtNames, RenameByAddingAnIdentifier) {
    struct Case {
        sys::URL url;
        const char* uid;
        const char* path;
    };
    // The "_" and identifier go before the last extension. A name with no extension gets them at
    // its end plus a lone ".". path() shows spaces and "%" in the identifier as given.
    const Case cases[] = {
        {fileURL("/pics/a b.jpg"), "x1", "/pics/a b_x1.jpg"},
        {fileURL("/pics/notes"), "ab12", "/pics/notes_ab12."},
        {fileURL("/pics/photo.tar.gz"), "u", "/pics/photo.tar_u.gz"},
        {fileURL("/pics/a.png"), "has space", "/pics/a_has space.png"},
        {fileURL("/pics/a.png"), "50%", "/pics/a_50%.png"},
    };
    for (const auto& c : cases) {
        auto renamed = corvale::renameByAddUUID(c.url, c.uid);
        EXPECT_EQ(renamed.path(), c.path) << c.uid;
        EXPECT_TRUE(renamed.isFileURL());
    }
}

TEST(URLExtNames, HostURL) {
    struct Case {
        const char* text;
        std::optional<std::string> host;
    };
    // hostURL keeps only scheme and host, dropping user, port, path, query and fragment; IPv6
    // brackets stay. URLs with no host, such as file, mailto or relative ones, give nullopt.
    const Case cases[] = {
        {"https://example.org/a/b?q=1#top", "https://example.org"},
        {"http://user@example.org:8080/x", "http://example.org"},
        {"http://[::1]:8080/x", "http://[::1]"},
        {"file:///tmp/x.png", std::nullopt},
        {"mailto:someone@example.org", std::nullopt},
        {"relative/path", std::nullopt},
    };
    for (const auto& c : cases) {
        auto host = corvale::hostURL(url(c.text));
        EXPECT_EQ(host ? std::optional(host->absoluteString()) : std::nullopt, c.host) << c.text;
    }
}

TEST_F(URLExt, WhereAFileLies) {
    const std::string id = kBundleID;
    struct Case {
        std::string path;
        bool container, applications;
    };
    // isInsideAppContainer wants the components "Containers", the exact bundle ID and "Data", in
    // any order; a component that only starts with the ID does not count. isInsideApplications
    // holds only for items inside the top-level "/Applications", not for that folder itself nor
    // for a user's Applications folder.
    const Case cases[] = {
        {"/home/u/.local/share/Containers/" + id + "/Data/Documents/a.png", true, false},
        {"/Users/u/Library/Containers/" + id + "/Data/", true, false},
        {"/x/Data/" + id + "/Containers/y", true, false},  // the order plays no part
        {"/x/Data/Containers/com.other.App/y", false, false},
        {"/x/Containers/" + id + "x/Data/y", false, false},
        {"/x/" + id + "/Data/y", false, false},
        {"/Applications/Lumeno.app", false, true},
        {"/Applications", false, false},
        {"/Users/u/Applications/Lumeno.app", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(corvale::isInsideAppContainer(fileURL(c.path)), c.container) << c.path;
        EXPECT_EQ(corvale::isInsideApplications(fileURL(c.path)), c.applications) << c.path;
    }
}

TEST_F(URLExt, FolderRelations) {
    auto a = fileURL("/a/b/one.png");
    auto b = fileURL("/a/b/two.png");
    auto c = fileURL("/a/c/one.png");
    auto folderB = fileURL("/a/b", true);
    // Both files share the same parent folder.
    EXPECT_TRUE(corvale::isInSameFolderWithFile(a, b));
    EXPECT_FALSE(corvale::isInSameFolderWithFile(a, c));
    EXPECT_TRUE(corvale::isInFolder(a, folderB));
    EXPECT_FALSE(corvale::isInFolder(c, folderB));
    EXPECT_FALSE(corvale::isInFolder(a, fileURL("/a/b", false))) << "a folder URL ends in a slash";
    // isContainFile takes the folder first and the file second.
    EXPECT_TRUE(corvale::isContainFile(folderB, a));
    EXPECT_FALSE(corvale::isContainFile(folderB, c));
}

TEST_F(URLExt, ChildOf) {
    // The folders and the link are made on disk so the paths can be resolved.
    folder("a/b/c");
    folder("a/bc");
    folder("elsewhere/target");
    fs::create_directory_symlink(home() / "elsewhere" / "target", home() / "a" / "b" / "link");
    auto at = [&](const std::string& p) { return fileURL((home() / p).string(), true); };
    struct Case {
        const char* child;
        const char* parent;
        bool isChild;
    };
    // A folder is not its own child. "a/bc" is not inside "a/b", so whole components are compared.
    // "." and ".." are resolved, so "a/b/c/.." is "a/b". The link is followed, so it counts as
    // inside "elsewhere", not inside "a/b".
    const Case cases[] = {
        {"a/b/c", "a/b", true},       {"a/b/c", "a", true},
        {"a/b", "a/b", false},        {"a/bc", "a/b", false},
        {"a", "a/b", false},          {"a/b/./c", "a/b/c/..", true},
        {"a/b/link", "a/b", false},   {"a/b/link", "elsewhere", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(corvale::isChildOf(at(c.child), at(c.parent)), c.isChild)
            << c.child << " in " << c.parent;
}

// --- File facts.

TEST_F(URLExt, SizeDatesAndExistence) {
    auto f = file("a.txt", "hello");
    // fileSize counts bytes, so "hello" gives 5; fileSizeString's format is not pinned, and only
    // the digit is looked for.
    EXPECT_EQ(corvale::fileSize(f), 5);
    EXPECT_NE(corvale::fileSizeString(f).find('5'), std::string::npos);
    ASSERT_TRUE(corvale::attributes(f));
    EXPECT_TRUE(corvale::isFileExist(f));
    EXPECT_FALSE(corvale::isDirectory(f));

    auto missing = fileURL((home() / "missing.txt").string());
    testing::internal::CaptureStdout();
    // Each of these three failed reads prints one line; only the start of the first line is
    // checked.
    EXPECT_EQ(corvale::attributes(missing), std::nullopt);
    EXPECT_EQ(corvale::fileSize(missing), 0);
    EXPECT_EQ(corvale::creationDate(missing), std::nullopt);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.rfind("FileAttribute error: Error Domain=NSCocoaErrorDomain Code=", 0), 0u)
        << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 3) << "one line per failed read";
    EXPECT_FALSE(corvale::isFileExist(missing));
}

TEST_F(URLExt, DirectoryKinds) {
    auto dir = folder("Pictures");
    auto f = file("a.txt");
    fs::create_directory_symlink(home() / "Pictures", home() / "link");
    auto link = fileURL((home() / "link").string());
    auto missing = fileURL((home() / "missing").string());
    struct Case {
        const char* name;
        sys::URL url;
        bool isDirectory, isDirectoryV2;
    };
    // isDirectory follows a symbolic link to a folder while isDirectoryV2 does not; a missing path
    // is neither.
    const Case cases[] = {
        {"folder", dir, true, true},
        {"file", f, false, false},
        {"link to a folder", link, true, false},
        {"missing", missing, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(corvale::isDirectory(c.url), c.isDirectory) << c.name;
        EXPECT_EQ(corvale::isDirectoryV2(c.url), c.isDirectoryV2) << c.name;
    }
}

TEST_F(URLExt, EmptyDirectory) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        bool empty;
    };
    // Only an entry named exactly ".DS_Store", case included, is ignored; any other entry, hidden
    // ones too, makes the folder not empty.
    const Case cases[] = {
        {"nothing", {}, true},
        {"only the finder's file", {".DS_Store"}, true},
        {"that name in other letters", {".ds_store"}, false},
        {"a hidden file", {".hidden"}, false},
        {"a file beside it", {".DS_Store", "a.png"}, false},
    };
    for (const auto& c : cases) {
        auto dir = folder(std::string("cases/") + c.name);
        for (const auto& e : c.entries) writeFile(std::string("cases/") + c.name + "/" + e, "x");
        EXPECT_EQ(corvale::isDirectoryEmpty(dir), c.empty) << c.name;
    }
    // A plain file and a missing path are not empty directories.
    EXPECT_FALSE(corvale::isDirectoryEmpty(file("plain.txt")));
    EXPECT_FALSE(corvale::isDirectoryEmpty(fileURL((home() / "missing").string())));
}

TEST_F(URLExt, FilesCount) {
    auto dir = folder("shots");
    for (const char* name : {"a.png", "b.PNG", "c.png", ".hidden", "d.jpg"})
        writeFile(std::string("shots/") + name, "x");
    folder("shots/sub.png");
    // Without an extension every entry counts, the hidden file and the subfolder included: five
    // files plus sub.png make 6.
    EXPECT_EQ(corvale::filesCount(dir), 6);
    EXPECT_EQ(corvale::filesCount(dir, "png"), 3);  // a.png, c.png and the folder sub.png
    // The extension match is case-sensitive, so "PNG" finds only b.PNG.
    EXPECT_EQ(corvale::filesCount(dir, "PNG"), 1);
    EXPECT_EQ(corvale::filesCount(dir, ""), 1);      // .hidden has no extension

    auto missing = fileURL((home() / "missing").string(), true);
    testing::internal::CaptureStdout();
    // A missing folder gives 0 and prints one line per call.
    EXPECT_EQ(corvale::filesCount(missing), 0);
    EXPECT_EQ(corvale::filesCount(missing, "png"), 0);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2) << printed;
}

TEST_F(URLExt, ReadText) {
    EXPECT_EQ(corvale::getContentText(file("utf8.txt", "h\xc3\xa9llo")), "h\xc3\xa9llo");
    // The length is passed because the bytes hold NULs that would end a plain C string early. They
    // start with the little-endian UTF-16 byte order mark and read as "hi".
    EXPECT_EQ(corvale::getContentText(file("utf16.txt", std::string("\xff\xfeh\0i\0", 6))), "hi");
    // Bytes that cannot be read as text give nullopt, as does a missing file.
    EXPECT_EQ(corvale::getContentText(file("bytes.bin", "\xc3\x28\x80")), std::nullopt);
    EXPECT_EQ(corvale::getContentText(fileURL((home() / "missing").string())), std::nullopt);
}

TEST_F(URLExt, WriteTextReplacesOrThrows) {
    auto f = file("out.txt", "a much longer old text");
    // The new text is shorter, so the check also shows that no tail of the old text is left.
    corvale::writeText(f, "new \xe2\x9c\x93");
    EXPECT_EQ(readFile(home() / "out.txt"), "new \xe2\x9c\x93");
    EXPECT_THROW(corvale::writeText(fileURL((home() / "no/such/folder/x.txt").string()), "x"),
                 sys::Error);
}

TEST_F(URLExt, TestCreateNeverEmptiesAFile) {
    auto fresh = fileURL((home() / "probe.txt").string());
    // Where no file exists, testCreate makes an empty one.
    EXPECT_TRUE(corvale::testCreate(fresh));
    EXPECT_TRUE(fs::exists(home() / "probe.txt"));
    EXPECT_EQ(fs::file_size(home() / "probe.txt"), 0u);

    auto existing = file("keep.txt", "precious");
    // An existing file passes and keeps its content.
    EXPECT_TRUE(corvale::testCreate(existing));
    EXPECT_EQ(readFile(home() / "keep.txt"), "precious");

    // It returns false when the parent folder is missing or when the path is a folder.
    EXPECT_FALSE(corvale::testCreate(fileURL((home() / "no/such/x.txt").string())));
    EXPECT_FALSE(corvale::testCreate(folder("a-folder")));
}

// --- Image size.

TEST_F(URLExt, ImageSizeSlots) {
    // The slots are process-wide: URLs in this test's own home start empty.
    auto a = fileURL((home() / "a.png").string());
    // A URL never set reads 0.
    EXPECT_EQ(corvale::nsImageWidth(a), 0.0);
    corvale::setNSImageWidth(a, 640);
    corvale::setNSImageHeight(a, 480.5);
    // A copy of the URL reaches the same values, so the slots follow the URL's value rather than
    // one object.
    sys::URL copy = a;
    EXPECT_EQ(corvale::nsImageWidth(copy), 640.0);
    EXPECT_EQ(corvale::nsImageHeight(copy), 480.5);
    // Another URL in the same folder still reads 0.
    EXPECT_EQ(corvale::nsImageWidth(fileURL((home() / "b.png").string())), 0.0);
    corvale::setNSImageWidth(a, 1);
    // Width and height are kept apart: setting the width again leaves the height.
    EXPECT_EQ(corvale::nsImageWidth(a), 1.0);
    EXPECT_EQ(corvale::nsImageHeight(a), 480.5);
}

TEST_F(URLExt, PixelDimensions) {
    auto png = fileURL(corvale::test::fixture("Graphics/rgba.png").string());
    // The pixel size comes from the file's content.
    EXPECT_EQ(corvale::getDimensions(png), std::make_pair(24, 16));
    EXPECT_EQ(corvale::nsImageWidth(png), 0.0) << "the slots are not touched";
    // A non-image file and a missing file both give (0, 0).
    EXPECT_EQ(corvale::getDimensions(file("a.txt", "not an image")), std::make_pair(0, 0));
    EXPECT_EQ(corvale::getDimensions(fileURL((home() / "missing.png").string())),
              std::make_pair(0, 0));
}

// --- Media length.

TEST_F(URLExt, AudioDurationSync) {
    EXPECT_NEAR(corvale::getAudioDurationSecondsSync(
                    file("tone.wav", corvale::test::waveFile(8000, 1, 16, 12000))),
                1.5, 0.01);
    // A non-media file and a missing file both give -1.
    EXPECT_EQ(corvale::getAudioDurationSecondsSync(file("notes.txt", "no sound here")), -1.0);
    EXPECT_EQ(corvale::getAudioDurationSecondsSync(fileURL((home() / "gone.wav").string())), -1.0);
}

TEST_F(URLExt, AudioDurationAsyncAnswersOnceOnTheMainQueue) {
    struct Case {
        const char* name;
        std::string bytes;
        double seconds;
    };
    const Case cases[] = {
        {"tone.wav", corvale::test::waveFile(22050, 2, 16, 44100), 2.0},
        {"notes.wav", "this is not media", -1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        bool onMain = false;
        double seconds = 0;
        // calls counts the completions so that a repeat is caught.
        corvale::getAudioDurationSeconds(file(c.name, c.bytes), [&](double s) {
            ++calls;
            onMain = sys::DispatchQueue::isMainThread();
            seconds = s;
        });
        // Runs the main loop, where the answer is expected, for up to 10 seconds.
        ASSERT_TRUE(sys::RunLoop::main().runUntil([&] { return calls > 0; }, 10s));
        sys::RunLoop::main().runFor(20ms);  // room for a second call that must not come
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(onMain);
        // Media that cannot be read is answered with -1 through the same single call.
        EXPECT_NEAR(seconds, c.seconds, 0.01);
    }
}

}  // namespace
