/*
 * Checks that an application error built from a message shows that same text through every
 * accessor. This holds when it is thrown and caught as the platform error, and when it is wrapped
 * for a completion handler. An empty message gives an empty description, not a fallback text.
 */
#include "CorvaleKit/foundation/AppError.h"

#include <gtest/gtest.h>

namespace {

TEST(AppError, TheMessageIsTheLocalizedDescriptionWhereverItTravels) {
    const corvale::AppError error("Disk full");
    EXPECT_EQ(error.message(), "Disk full");
    EXPECT_EQ(error.errorDescription(), "Disk full");
    EXPECT_EQ(error.localizedDescription(), "Disk full");

    // Thrown and caught as the platform error, or handed on to a completion handler.
    try {
        throw corvale::AppError("Disk full");
    } catch (const sys::Error& caught) {
        EXPECT_EQ(caught.localizedDescription(), "Disk full");
        EXPECT_STREQ(caught.what(), "Disk full");
        EXPECT_EQ(caught.domain(), corvale::AppError::domainName);
    }
    const sys::ErrorPtr passed = sys::makeError(error);
    EXPECT_EQ(passed->localizedDescription(), "Disk full");
    EXPECT_EQ(corvale::AppError("").localizedDescription(), "");
}

}  // namespace
