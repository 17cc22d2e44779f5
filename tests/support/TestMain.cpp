#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // No test may open a real browser or wait for a person: links are recorded, alerts and
    // panels answered from a script. Child processes inherit the choice.
    setenv("CORVALE_PLATFORM", "recording", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
