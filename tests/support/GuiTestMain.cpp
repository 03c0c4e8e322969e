#include "support/TestSupport.h"

#include <gtest/gtest.h>

// The main of every suite that uses JUCE's message loop or GUI. One JUCE context for the whole
// run, held in main's scope: typefaces and other shared objects are created once, as in a
// host, and released before the leak checks at exit.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    testing_support::ignoreXErrors();
    return RUN_ALL_TESTS();
}
