/*
 * Runs the demo subcommand in-process under a temporary home folder. It checks that a run leaves a
 * preset and a 700 by 550 picture in the user's folder, and a report that names the preset's path,
 * gives a small positive deviation and a good verdict. A half-second tone is refused with status
 * 1.
 */
#include "CliTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

TEST (DemoCommand, MeasuresTheBuiltInDeviceAndSavesPresetAndPicture)
{
    testing_support::TempHome home;
    const auto r = runCommand ("demo", runDemoCommand, { "--seconds", "2" });
    ASSERT_EQ (r.code, 0) << r.err;

    // Saved through the preset library into the user's folder.
    const auto folder = home.path().getChildFile (".config/Veltrane/Transfer Functions");
    EXPECT_TRUE (folder.getChildFile ("Demo.tfunc").existsAsFile());
    const auto picture = juce::ImageFileFormat::loadFrom (folder.getChildFile ("Demo.png"));
    EXPECT_EQ (picture.getWidth(), 700);
    EXPECT_EQ (picture.getHeight(), 550);

    const juce::String text (r.out);
    EXPECT_TRUE (text.contains (folder.getChildFile ("Demo.tfunc").getFullPathName())) << text;
    // Takes the number after the last "(peak 1): "; getDoubleValue gives 0 when that text is
    // absent, which the next check then fails.
    const double deviation = text.fromLastOccurrenceOf ("(peak 1): ", false, false).getDoubleValue();
    EXPECT_GT (deviation, 0.0);
    EXPECT_LT (deviation, 0.01) << text;
    EXPECT_TRUE (text.contains ("Verdict: Good. The curve describes the device well")) << text;
}

TEST (DemoCommand, RejectsATooShortTone)
{
    testing_support::TempHome home;
    const auto r = runCommand ("demo", runDemoCommand, { "--seconds", "0.5" });
    EXPECT_EQ (r.code, 1);
    EXPECT_TRUE (juce::String (r.err).contains ("too short")) << r.err;
}
