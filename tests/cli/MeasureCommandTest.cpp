#include "CliTestSupport.h"
#include "CurvePicture.h"
#include "Subcommands.h"
#include "support/TestSupport.h"

#include "estimation/EstimationGrid.h"
#include "presets/PresetCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

// The test device: y = tanh(drive x) + offset, 5 samples late, reporting that latency.
namespace
{
const std::string device = TARNWELL_TEST_DEVICE_BUNDLE;

using Result = CommandResult;

Result runMeasure (std::vector<std::string> args)
{
    return runCommand ("measure", runMeasureCommand, std::move (args));
}

std::vector<double> readTable (const juce::File& file)
{
    std::vector<double> y;
    std::istringstream in (file.loadFileAsString().toStdString());
    std::string line;
    while (std::getline (in, line))
        y.push_back (std::strtod (line.substr (line.find (',') + 1).c_str(), nullptr));
    EXPECT_EQ (y.size(), (std::size_t) estimation::tableSize);
    return y;
}

// Largest difference from tanh(drive x), normalised to peak 1 like every fit.
double deviation (const std::vector<double>& table, double drive)
{
    double worst = 0.0;
    for (int k = 0; k < estimation::tableSize && k < (int) table.size(); ++k)
        worst = std::max (worst, std::abs (table[(size_t) k] - std::tanh (drive * estimation::gridX (k)) / std::tanh (drive)));
    return worst;
}

class MeasureCommandTest : public ::testing::Test
{
protected:
    std::string path (const char* name) const { return home.path().getChildFile (name).getFullPathName().toStdString(); }
    juce::File file (const char* name) const { return home.path().getChildFile (name); }

    testing_support::TempHome home;
};
} // namespace

TEST_F (MeasureCommandTest, TestDeviceGivesItsCurveWithTheReportedLatency)
{
    const auto r = runMeasure ({ "--plugin", device, "--csv", path ("t.csv"), "--out", path ("t.tfunc"), "--png", path ("t.png") });
    ASSERT_EQ (r.code, 0) << r.err;
    EXPECT_TRUE (r.err.empty()) << r.err;
    EXPECT_NE (r.out.find ("Plug-in: Tarnwell Test Device"), std::string::npos) << r.out;
    EXPECT_NE (r.out.find ("Latency: 5 samples (reported by the plug-in)\n"), std::string::npos) << r.out;

    // Mean, smoothing 50, 997 Hz sine at 0 dBFS: measured 0.0041.
    const auto table = readTable (file ("t.csv"));
    EXPECT_LT (deviation (table, 2.0), 0.006);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file ("t.tfunc").loadFileAsData (bytes));
    const auto preset = decodePreset (bytes.getData(), bytes.getSize());
    ASSERT_TRUE (preset.ok) << preset.error;
    for (int k = 0; k < estimation::tableSize; k += 997)
        EXPECT_FLOAT_EQ (preset.table[(size_t) k], (float) table[(size_t) k]) << k;

    const auto picture = juce::ImageFileFormat::loadFrom (file ("t.png"));
    EXPECT_EQ (picture.getWidth(), cli::curvePictureWidth);
    EXPECT_EQ (picture.getHeight(), cli::curvePictureHeight);
}

TEST_F (MeasureCommandTest, ParametersByNameOrId)
{
    // Drive 4 by name in any case, ODR (Mean's straight lines between the sine's samples
    // miss tanh(4x)'s sharper knee by 0.017 at 997 Hz): measured 0.0024.
    const auto byName = runMeasure ({ "--plugin", device, "--param", "DRIVE=4", "--algorithm", "odr", "--csv", path ("n.csv") });
    ASSERT_EQ (byName.code, 0) << byName.err;
    EXPECT_LT (deviation (readTable (file ("n.csv")), 4.0), 0.004);
    EXPECT_GT (deviation (readTable (file ("n.csv")), 2.0), 0.1);

    // The same by the VST3 ID that --list-params shows.
    const auto list = runMeasure ({ "--plugin", device, "--list-params" });
    ASSERT_EQ (list.code, 0) << list.err;
    std::string id;
    for (const auto& line : juce::StringArray::fromLines (juce::String (list.out)))
        if (line.contains ("\tDrive\t"))
            id = line.upToFirstOccurrenceOf ("\t", false, false).toStdString();
    ASSERT_FALSE (id.empty()) << list.out;
    EXPECT_NE (list.out.find ("\tDrive\t2.0"), std::string::npos) << list.out;

    const auto byId = runMeasure ({ "--plugin", device, "--param", id + "=4.0", "--algorithm", "odr", "--csv", path ("i.csv") });
    ASSERT_EQ (byId.code, 0) << byId.err;
    EXPECT_LT (deviation (readTable (file ("i.csv")), 4.0), 0.004);
}

TEST_F (MeasureCommandTest, AutomaticLatencyAgreesWithTheReportedOne)
{
    const auto found = runMeasure ({ "--plugin", device, "--latency", "auto", "--csv", path ("a.csv") });
    ASSERT_EQ (found.code, 0) << found.err;
    EXPECT_NE (found.out.find ("Latency: 5 samples (found; the plug-in reports 5)\n"), std::string::npos) << found.out;
    EXPECT_LT (deviation (readTable (file ("a.csv")), 2.0), 0.006);

    // A wrong latency, given, is used as given: the curve opens into a loop.
    const auto given = runMeasure ({ "--plugin", device, "--latency", "0", "--csv", path ("g.csv") });
    ASSERT_EQ (given.code, 0) << given.err;
    EXPECT_NE (given.out.find ("Latency: 0 samples (given; the plug-in reports 5)\n"), std::string::npos) << given.out;
    EXPECT_GT (deviation (readTable (file ("g.csv")), 2.0), 0.05);
}

TEST_F (MeasureCommandTest, ReportTellsAStaticDeviceFromOneWithMemory)
{
    // As it loads: a static curve, so a good measurement.
    const auto clean = runMeasure ({ "--plugin", device, "--report", path ("clean.json") });
    ASSERT_EQ (clean.code, 0) << clean.err;
    EXPECT_NE (clean.out.find ("Wrote:   " + path ("clean.json") + "\nVerdict: Good. "), std::string::npos) << clean.out;
    const auto good = juce::JSON::parse (file ("clean.json"));
    EXPECT_EQ (jsonKeys (good), reportKeys);
    EXPECT_EQ (good["verdict"].toString(), "good");
    EXPECT_LT ((double) good["fitErrorDb"], -45.0); // measured -52.2
    EXPECT_LT ((double) good["memory"], 0.001);
    EXPECT_FALSE ((bool) good["lagFound"]);
    EXPECT_GT ((int) good["inputLevels"], 16000);
    EXPECT_EQ ((double) good["peakXDbfs"], 0.0);
    EXPECT_NEAR ((double) good["peakYDbfs"], 20.0 * std::log10 (std::tanh (2.0)), 0.01);

    // Its one-pole low-pass at 2 kHz gives it memory: a loop that compensating the lag
    // narrows (measured 1.05 to 0.13) but does not close.
    const auto filtered = runMeasure ({ "--plugin", device, "--param", "Low-pass=2000", "--report", path ("lp.json") });
    ASSERT_EQ (filtered.code, 0) << filtered.err;
    EXPECT_NE (filtered.out.find ("Verdict: Poor. The device has memory"), std::string::npos) << filtered.out;
    const auto memory = juce::JSON::parse (file ("lp.json"));
    EXPECT_EQ (memory["verdict"].toString(), "poor");
    EXPECT_EQ (memory["findings"][0]["kind"].toString(), "memory");
    EXPECT_GT ((double) memory["memory"], 0.5);
    EXPECT_GT ((double) memory["fitErrorDb"], -15.0);
    EXPECT_TRUE ((bool) memory["lagFound"]);
    EXPECT_FALSE ((bool) memory["lagExplainsLoop"]);
    EXPECT_GT ((double) memory["memoryLagCancelled"], 0.08);
    EXPECT_GT ((double) memory["cancelLatencyX"], 5.0); // on top of the 5 samples compensated
}

TEST_F (MeasureCommandTest, EveryErrorIsOneLineAndWritesNothing)
{
    ASSERT_TRUE (file ("Fake.vst3").replaceWithText ("not a plug-in"));
    ASSERT_TRUE (file ("notes.txt").replaceWithText ("not a plug-in either"));
    const auto out = path ("out.csv");

    const std::vector<ErrorCase> cases {
        { "missing bundle", { "--plugin", path ("Nothing.vst3"), "--csv", out }, 1, "no such plug-in" },
        { "a file posing as a bundle", { "--plugin", path ("Fake.vst3"), "--csv", out }, 1, "no VST3 plug-in could be loaded" },
        { "not a .vst3", { "--plugin", path ("notes.txt"), "--csv", out }, 1, "is not a VST3 plug-in" },
        { "mute gives silence", { "--plugin", device, "--param", "mute=1", "--csv", out }, 1, "produces silence" },
        { "unknown parameter", { "--plugin", device, "--param", "colour=red", "--csv", out }, 1, "has no parameter 'colour'" },
        { "value out of range", { "--plugin", device, "--param", "drive=20", "--csv", out }, 1, "does not take drive=20" },
        { "below the range, not normalised", { "--plugin", device, "--param", "drive=0.3", "--csv", out }, 1, "from '0.5" },
        { "no output", { "--plugin", device }, 2, "nothing to write" },
        { "no plug-in", { "--csv", out }, 2, "no plug-in given" },
    };
    expectOneLineErrors ("measure", runMeasureCommand, cases, { out });
}
