#include <gtest/gtest.h>

// The command-line tool runs without a message loop, and so do its tests.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
