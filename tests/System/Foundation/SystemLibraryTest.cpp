/*
 * Checks SystemLibrary, which opens a shared library by soname and binds named functions into
 * typed pointers. zlib's version function serves as a known symbol. A missing library or symbol
 * leaves isLoaded false, nulls the affected pointer and explains itself in problem(). Symbols that
 * do exist are still bound.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include "System/Foundation/BundledModule.h"

namespace {

// zlib stands in for the libraries opened on first use: every system has it.
TEST(SystemLibrary, BindsTheFunctionsOfALibraryOpenedBySoname) {
    sys::SystemLibrary library("libz.so.1");
    decltype(&::zlibVersion) version = nullptr;
    library.bind(version, "zlibVersion");
    ASSERT_TRUE(library.isLoaded()) << library.problem();
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version(), ZLIB_VERSION);
}

TEST(SystemLibrary, SaysWhyALibraryOrAFunctionIsMissing) {
    sys::SystemLibrary absent("libcorvale-nowhere.so.7");
    // Starts out non-null, so the test shows that bind clears the pointer when the library is
    // absent.
    decltype(&::zlibVersion) version = [] { return "stale"; };
    absent.bind(version, "zlibVersion");
    EXPECT_FALSE(absent.isLoaded());
    EXPECT_EQ(version, nullptr);
    EXPECT_NE(absent.problem().find("libcorvale-nowhere.so.7"), std::string::npos) << absent.problem();

    sys::SystemLibrary zlib("libz.so.1");
    void (*gone)() = nullptr;
    decltype(&::zlibVersion) present = nullptr;
    zlib.bind(gone, "corvale_no_such_function");
    zlib.bind(present, "zlibVersion");
    EXPECT_FALSE(zlib.isLoaded());
    EXPECT_EQ(gone, nullptr);
    EXPECT_NE(present, nullptr);
    EXPECT_EQ(zlib.problem(), "libz.so.1 has no corvale_no_such_function");
}

}  // namespace
