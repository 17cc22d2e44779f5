/*
 * Tests of sys::Error. Each error's description and its what() text must be the same string. An
 * error built only from a domain and code gets a fixed sentence naming them, and an error given
 * its own text reports that text. POSIX errors carry the strerror text and, when given, the path
 * under NSFilePathErrorKey. A subclass held through ErrorPtr keeps its own override.
 */
#include "System/Foundation/Error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

// Known domains print as short names ("Cocoa error 3072", "POSIX error 2"), and any other domain
// prints as its own string ("com.example.Kit error 7"). A description given through
// withDescription replaces the whole sentence.
TEST(ErrorTest, describesItselfByItsTextOrItsDomainAndCode) {
    struct Case {
        sys::Error error;
        std::string description;
    } cases[] = {
        {sys::Error(sys::NSCocoaErrorDomain, sys::NSUserCancelledError),
         "The operation couldn\u2019t be completed. (Cocoa error 3072.)"},
        {sys::Error(sys::NSPOSIXErrorDomain, 2),
         "The operation couldn\u2019t be completed. (POSIX error 2.)"},
        {sys::Error("com.example.Kit", 7),
         "The operation couldn\u2019t be completed. (com.example.Kit error 7.)"},
        {sys::Error::withDescription("com.example.Kit", 1, "Nothing to paste."),
         "Nothing to paste."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(c.error.localizedDescription(), c.description);
        // what() is checked against the same string, so the two ways of asking must never
        // disagree.
        EXPECT_EQ(std::string(c.error.what()), c.description);
    }
}

TEST(ErrorTest, posixErrorsNameTheirPath) {
    auto plain = sys::Error::posix(ENOENT);
    EXPECT_EQ(plain.domain(), sys::NSPOSIXErrorDomain);
    EXPECT_EQ(plain.code(), ENOENT);
    // Without a path, the description is exactly what strerror gives for the code.
    EXPECT_EQ(plain.localizedDescription(), std::strerror(ENOENT));

    auto withPath = sys::Error::posix(EACCES, "/srv/data");
    EXPECT_EQ(withPath.userInfo().at(sys::NSFilePathErrorKey), "/srv/data");
    // With a path, the path is stored in userInfo and also appears somewhere in the description.
    EXPECT_NE(withPath.localizedDescription().find("/srv/data"), std::string::npos);
}

// Errors of the kit's own kinds derive from sys::Error and keep their description when
// passed around as ErrorPtr.
class CustomError : public sys::Error {
public:
    explicit CustomError(std::string message)
        : Error("CustomError", 0), message_(std::move(message)) {}
    // Only the description is overridden; what() must still yield it, as the test below checks.
    std::string localizedDescription() const override { return message_; }

private:
    std::string message_;
};

TEST(ErrorTest, sharedErrorsKeepTheirDynamicKind) {
    sys::ErrorPtr error = sys::makeError(CustomError("disk is full"));
    EXPECT_EQ(error->localizedDescription(), "disk is full");
    EXPECT_STREQ(error->what(), "disk is full");
    // A null result from the cast would mean makeError kept only the Error base part of the
    // object.
    EXPECT_NE(dynamic_cast<const CustomError*>(error.get()), nullptr);
}

}  // namespace
