#include <gtest/gtest.h>

// The main of the suites that run without a message loop: the estimation (no JUCE at all)
// and the command-line tool, which has none either.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
