#include "CliSupport.h"
#include "Subcommands.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

TEST (DemoCommand, MeasuresTheBuiltInDeviceAndSavesPresetAndPicture)
{
    testing_support::TempHome home;
    std::ostringstream out, err;
    cli::Invocation invocation { { "--seconds", "2" }, out, err };
    const cli::Subcommand demo { "demo", "", runDemoCommand };
    ASSERT_EQ (cli::runSubcommand (demo, invocation), 0) << err.str();

    // Saved through the preset library into the user's folder.
    const auto folder = home.path().getChildFile (".config/Veltrane/Transfer Functions");
    EXPECT_TRUE (folder.getChildFile ("Demo.tfunc").existsAsFile());
    const auto picture = juce::ImageFileFormat::loadFrom (folder.getChildFile ("Demo.png"));
    EXPECT_EQ (picture.getWidth(), 700);
    EXPECT_EQ (picture.getHeight(), 550);

    const juce::String text (out.str());
    EXPECT_TRUE (text.contains (folder.getChildFile ("Demo.tfunc").getFullPathName())) << text;
    const double deviation = text.fromLastOccurrenceOf ("(peak 1): ", false, false).getDoubleValue();
    EXPECT_GT (deviation, 0.0);
    EXPECT_LT (deviation, 0.01) << text;
}

TEST (DemoCommand, RejectsATooShortTone)
{
    testing_support::TempHome home;
    std::ostringstream out, err;
    cli::Invocation invocation { { "--seconds", "0.5" }, out, err };
    const cli::Subcommand demo { "demo", "", runDemoCommand };
    EXPECT_EQ (cli::runSubcommand (demo, invocation), 1);
    EXPECT_TRUE (juce::String (err.str()).contains ("too short")) << err.str();
}
