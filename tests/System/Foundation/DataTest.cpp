/*
 * Tests the Data byte buffer: building and appending bytes, including embedded NULs, writing files
 * atomically or in place, reading them back, and the Cocoa-domain errors thrown by failed reads
 * and writes. The fixture's leftovers() scans the temporary home for names containing ".tmp-", the
 * temporary copies an atomic write would use, so each write test can check that none remain after
 * success or failure.
 */
#include "System/Foundation/Data.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "System/Foundation/Error.h"
#include "System/Foundation/FileSupport.h"
#include "System/Foundation/URL.h"
#include "tests/support/TempHome.h"

using sys::Data;
using sys::URL;

namespace {

class DataTest : public corvale::test::TempHome {
protected:
    URL fileURL(const std::string& name) const {
        // The false flag marks the URL as a file, not a directory.
        return URL::fileURLWithPath((home() / name).string(), false);
    }
    std::string read(const std::string& name) const {
        std::ifstream in(home() / name, std::ios::binary);
        // Reads the whole file in binary mode, so NULs and every other byte value come back
        // unchanged.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Names in the home that an interrupted atomic write would leave behind.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(home()))
            if (entry.path().filename().string().find(".tmp-") != std::string::npos)
                names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST(DataValueTest, holdsAndAppendsBytes) {
    Data data = Data::fromString("ab");
    // The explicit length of 2 keeps the leading NUL, which a C-string length would drop.
    data.append("\0c", 2);
    data.append(Data::fromString("d"));
    EXPECT_EQ(data.count(), 5u);
    EXPECT_EQ(data.string(), std::string("ab\0cd", 5));
    // Equality compares contents, so a Data built from a raw pointer and length equals the
    // appended one.
    EXPECT_EQ(data, Data(std::string("ab\0cd", 5).data(), 5));
    EXPECT_TRUE(Data().isEmpty());
}

TEST_F(DataTest, writesAndReadsBackEveryByte) {
    std::string bytes;
    // All 256 byte values from 0 to 255, so any text translation or truncation at a NUL on either
    // write path would show.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    for (auto option : {Data::WritingOptions::atomic, Data::WritingOptions::none}) {
        Data::fromString(bytes).write(fileURL("bytes.bin"), option);
        EXPECT_EQ(Data::contentsOf(fileURL("bytes.bin")).string(), bytes);
    }
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(DataTest, atomicWriteReplacesTheWholeFileAndKeepsNoTemporary) {
    writeFile("settings.txt", std::string(10000, 'x'));
    // The old file is 10000 bytes; reading back exactly "short" shows the write replaces the whole
    // file rather than overwriting its start.
    Data::fromString("short").write(fileURL("settings.txt"));
    EXPECT_EQ(read("settings.txt"), "short");
    EXPECT_TRUE(leftovers().empty());

    // Called directly with mode 0600, so the new file's permission bits come from that argument.
    sys::replaceFileAtomically((home() / "private.txt").string(), "p", 1, 0600,
                               sys::Durability::durable);
    struct stat st {};
    ASSERT_EQ(::stat((home() / "private.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DataTest, failedWritesReportCocoaErrorsAndLeaveNothing) {
    for (auto option : {Data::WritingOptions::atomic, Data::WritingOptions::none}) {
        try {
            // The parent folders do not exist, and neither write option creates them.
            Data::fromString("x").write(fileURL("missing/folder/file.txt"), option);
            FAIL() << "expected an error";
        } catch (const sys::Error& e) {
            EXPECT_EQ(e.domain(), sys::NSCocoaErrorDomain);
            EXPECT_EQ(e.code(), sys::NSFileNoSuchFileError);
            EXPECT_EQ(e.userInfo().at(sys::NSFilePathErrorKey),
                      (home() / "missing/folder/file.txt").string());
            // The description names the file, so the message shows which write failed.
            EXPECT_NE(e.localizedDescription().find("file.txt"), std::string::npos);
        }
    }
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(DataTest, readErrorsCarryTheirCocoaCodes) {
    struct Case {
        std::string name;
        std::size_t maxBytes;
        long code;
    } cases[] = {
        {"absent.bin", SIZE_MAX, sys::NSFileReadNoSuchFileError},
        {"folder", SIZE_MAX, sys::NSFileReadUnknownError},
        {"big.bin", 10, sys::NSFileReadTooLargeError},
    };
    std::filesystem::create_directory(home() / "folder");
    writeFile("big.bin", std::string(11, 'b'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Data::contentsOf(fileURL(c.name), c.maxBytes);
            FAIL() << "expected an error";
        } catch (const sys::Error& e) {
            EXPECT_EQ(e.domain(), sys::NSCocoaErrorDomain);
            EXPECT_EQ(e.code(), c.code);
        }
    }
    EXPECT_EQ(Data::contentsOf(fileURL("big.bin"), 11).count(), 11u);
}

TEST_F(DataTest, unreadableFileIsAPermissionError) {
    // Root ignores permission bits, so the read would succeed and the test could not pass.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    writeFile("secret.txt", "s");
    // perms::none removes every permission bit, including the owner's read bit.
    std::filesystem::permissions(home() / "secret.txt", std::filesystem::perms::none);
    try {
        Data::contentsOf(fileURL("secret.txt"));
        FAIL() << "expected an error";
    } catch (const sys::Error& e) {
        EXPECT_EQ(e.code(), sys::NSFileReadNoPermissionError);
    }
}

}  // namespace
