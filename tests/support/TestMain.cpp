#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // No test may open a real browser: links go to the recording workspace.
    setenv("CORVALE_WORKSPACE", "record", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
