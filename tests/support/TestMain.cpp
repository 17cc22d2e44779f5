#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/TempHomeFolder.h"

namespace {
corvale::test::TempHomeFolder* processHome = nullptr;
}  // namespace

int main(int argc, char** argv) {
    // No test may open a real browser or wait for a person: links are recorded, alerts and
    // panels answered from a script. Child processes inherit the choice.
    setenv("CORVALE_PLATFORM", "recording", 0);
    // What runs outside a test's own home (a suite's set-up, the exit handler that writes
    // pending settings after the last test put its home away) lands in one of the process's,
    // never in the person's. A helper started by a test keeps that test's home. Registered
    // first, so it is removed after every later exit handler has run.
    if (!std::getenv(corvale::test::TempHomeFolder::kMarker)) {
        processHome = new corvale::test::TempHomeFolder();
        std::atexit([] { delete processHome; });
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
