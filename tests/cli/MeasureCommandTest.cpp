/*
 * Runs the measure subcommand through runCommand and checks what it prints, the curve table it
 * writes as CSV, the preset and picture files, and its JSON report. Each test gets a temporary
 * home from the fixture, so output files are named inside it, and bundles copied into it are found
 * when plug-ins are listed. A written CSV is read back by readTable and compared with an expected
 * curve through deviation, which takes the worst absolute gap over the estimation grid. The tests
 * cover the VST3 and LV2 builds of the test device, picking one class from a two-class bundle, and
 * a list of error cases that must each print one line and write nothing.
 */
#include "CliTestSupport.h"
#include "CurvePicture.h"
#include "Subcommands.h"
#include "support/TestSupport.h"

#include "estimation/EstimationGrid.h"
#include "presets/PresetCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

// The test device: y = tanh(drive x) + offset, 5 samples late, reporting that latency; built as
// VST3 and as LV2, and in one LV2 bundle with a second class, a clipper: clamp(drive x, -1, 1).
namespace
{
// Paths and the URI come from build-time macros; pairBundle holds two classes, so loading it
// without a name is one of the error cases.
const std::string device = TARNWELL_TEST_DEVICE_BUNDLE;
const std::string lv2Device = TARNWELL_TEST_DEVICE_LV2_BUNDLE;
const std::string lv2DeviceUri = TARNWELL_TEST_DEVICE_LV2URI;
const std::string pairBundle = TARNWELL_TEST_PAIR_LV2_BUNDLE;

using Result = CommandResult;

// The result carries the exit code and the captured out and err text that every test inspects.
Result runMeasure (std::vector<std::string> args)
{
    return runCommand ("measure", runMeasureCommand, std::move (args));
}

// Each line is read as x,y and only the text after the first comma is parsed; with no comma, find
// gives npos and npos + 1 wraps to 0, so the whole line is parsed, and strtod gives 0 for text it
// cannot read. The size check is a non-fatal expectation, so a short table is still returned.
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

// Largest difference from a curve.
double deviation (const std::vector<double>& table, const std::function<double (double)>& curve)
{
    // Starts at 0, so an empty table gives 0; the loop stops at the shorter of the grid and the
    // table, so a short table is compared only as far as it goes, row k against the curve at
    // gridX(k).
    double worst = 0.0;
    for (int k = 0; k < estimation::tableSize && k < (int) table.size(); ++k)
        worst = std::max (worst, std::abs (table[(size_t) k] - curve (estimation::gridX (k))));
    return worst;
}

// Largest difference from tanh(drive x), normalised to peak 1 like every fit.
double deviation (const std::vector<double>& table, double drive)
{
    // Dividing by tanh(drive) puts the curve at 1 for x = 1; for drive 2, tanh(2) is about 0.964,
    // so every value is scaled up by about 1.037.
    return deviation (table, [drive] (double x) { return std::tanh (drive * x) / std::tanh (drive); });
}

// Searches for a newline followed by start, so a match in the first line of the text is not found.
// Returns the line without its newline, or an empty string when absent; for a last line with no
// newline, the end is npos and substr takes the rest.
std::string lineOf (const std::string& text, const std::string& start)
{
    const auto at = text.find ("\n" + start);
    return at == std::string::npos ? std::string() : text.substr (at + 1, text.find ('\n', at + 1) - at - 1);
}

class MeasureCommandTest : public ::testing::Test
{
protected:
    // Both helpers name entries in the fixture's temporary home.
    std::string path (const char* name) const { return home.path().getChildFile (name).getFullPathName().toStdString(); }
    juce::File file (const char* name) const { return home.path().getChildFile (name); }

    // The installed-plugin test copies bundles into this home's .vst3 and .lv2 folders, and the
    // size-limit test counts the files left in it.
    testing_support::TempHome home;
};
} // namespace

TEST_F (MeasureCommandTest, TestDeviceGivesItsCurveWithTheReportedLatency)
{
    // With no --latency, the latency reported by the plug-in is used, as the printed line checks.
    const auto r = runMeasure ({ "--plugin", device, "--csv", path ("t.csv"), "--out", path ("t.tfunc"), "--png", path ("t.png") });
    ASSERT_EQ (r.code, 0) << r.err;
    EXPECT_TRUE (r.err.empty()) << r.err;
    EXPECT_NE (r.out.find ("Plug-in: Tarnwell Test Device"), std::string::npos) << r.out;
    EXPECT_NE (r.out.find ("Latency: 5 samples (reported by the plug-in)\n"), std::string::npos) << r.out;

    // Mean, smoothing 50, 997 Hz sine at 0 dBFS: measured 0.0041.
    const auto table = readTable (file ("t.csv"));
    // The 0.006 bound leaves margin over the measured 0.0041.
    EXPECT_LT (deviation (table, 2.0), 0.006);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file ("t.tfunc").loadFileAsData (bytes));
    const auto preset = decodePreset (bytes.getData(), bytes.getSize());
    ASSERT_TRUE (preset.ok) << preset.error;
    // Samples every 997th row: the preset stores floats, so each must equal the CSV's double
    // rounded to float.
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
    // The second check rules out the default drive of 2 having been used: the table must lie more
    // than 0.1 from tanh(2x).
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
    // The value after the name shows the default 2.0.
    EXPECT_NE (list.out.find ("\tDrive\t2.0"), std::string::npos) << list.out;

    // Gives the value as 4.0, so the ID lookup and a number with a decimal point are both checked.
    const auto byId = runMeasure ({ "--plugin", device, "--param", id + "=4.0", "--algorithm", "odr", "--csv", path ("i.csv") });
    ASSERT_EQ (byId.code, 0) << byId.err;
    EXPECT_LT (deviation (readTable (file ("i.csv")), 4.0), 0.004);
}

TEST_F (MeasureCommandTest, AutomaticLatencyAgreesWithTheReportedOne)
{
    const auto found = runMeasure ({ "--plugin", device, "--latency", "auto", "--csv", path ("a.csv") });
    ASSERT_EQ (found.code, 0) << found.err;
    // With auto, the found latency is printed next to the reported one.
    EXPECT_NE (found.out.find ("Latency: 5 samples (found; the plug-in reports 5)\n"), std::string::npos) << found.out;
    EXPECT_LT (deviation (readTable (file ("a.csv")), 2.0), 0.006);

    // A wrong latency, given, is used as given: the curve opens into a loop.
    const auto given = runMeasure ({ "--plugin", device, "--latency", "0", "--csv", path ("g.csv") });
    ASSERT_EQ (given.code, 0) << given.err;
    EXPECT_NE (given.out.find ("Latency: 0 samples (given; the plug-in reports 5)\n"), std::string::npos) << given.out;
    // With latency 0 the output trails the input by 5 samples, so x and y no longer pair up and
    // the table departs from tanh(2x) by more than 0.05.
    EXPECT_GT (deviation (readTable (file ("g.csv")), 2.0), 0.05);
}

TEST_F (MeasureCommandTest, ReportTellsAStaticDeviceFromOneWithMemory)
{
    // As it loads: a static curve, so a good measurement.
    const auto clean = runMeasure ({ "--plugin", device, "--report", path ("clean.json") });
    ASSERT_EQ (clean.code, 0) << clean.err;
    // The expected text pins the order: the Wrote line is followed straight away by the Verdict
    // line.
    EXPECT_NE (clean.out.find ("Wrote:   " + path ("clean.json") + "\nVerdict: Good. "), std::string::npos) << clean.out;
    const auto good = juce::JSON::parse (file ("clean.json"));
    // The report must hold exactly the key set in reportKeys.
    EXPECT_EQ (jsonKeys (good), reportKeys);
    EXPECT_EQ (good["verdict"].toString(), "good");
    EXPECT_LT ((double) good["fitErrorDb"], -45.0); // measured -52.2
    EXPECT_LT ((double) good["memory"], 0.001);
    EXPECT_FALSE ((bool) good["lagFound"]);
    EXPECT_GT ((int) good["inputLevels"], 16000);
    // A 0 dBFS sine peaks at exactly 1, and the device's output peak is tanh(2), about -0.32 dBFS.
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
    // lagFound is true here but false for the static device; lagExplainsLoop false says the lag
    // alone does not remove the loop.
    EXPECT_TRUE ((bool) memory["lagFound"]);
    EXPECT_FALSE ((bool) memory["lagExplainsLoop"]);
    // This is the loop left after cancelling the lag, measured 0.13 by the note above, so a bound
    // of 0.08 shows it stays open.
    EXPECT_GT ((double) memory["memoryLagCancelled"], 0.08);
    EXPECT_GT ((double) memory["cancelLatencyX"], 5.0); // on top of the 5 samples compensated
}

TEST_F (MeasureCommandTest, Lv2BuildGivesTheCurveOfTheVst3BuildWithEveryOption)
{
    // Four sets, the first the defaults, so the two builds are compared across parameters, both
    // algorithms, smoothing, three signals, level, frequency, lengths, automatic latency and a
    // fractional latency of 2.5.
    const std::vector<std::vector<std::string>> optionSets {
        {},
        { "--param", "drive=4", "--param", "Offset=0.1", "--algorithm", "odr", "--smoothing", "20" },
        { "--latency", "auto", "--signal", "triangle", "--level", "-6", "--frequency", "101", "--length", "32k" },
        { "--latency", "2.5", "--signal", "noise", "--algorithm", "odr", "--length", "128k" },
    };
    for (const auto& options : optionSets)
    {
        SCOPED_TRACE (::testing::PrintToString (options));
        std::vector<std::vector<double>> tables;
        std::vector<std::string> latencyLines;
        // VST3 runs first, then LV2, both writing t.csv, so each table is read back before the
        // next run overwrites the file.
        for (const auto& plugin : { device, lv2Device })
        {
            auto args = options;
            args.insert (args.end(), { "--plugin", plugin, "--csv", path ("t.csv") });
            const auto r = runMeasure (args);
            ASSERT_EQ (r.code, 0) << r.err;
            tables.push_back (readTable (file ("t.csv")));
            latencyLines.push_back (lineOf (r.out, "Latency:"));
        }
        // The Latency lines must match word for word, and the second check is needed because two
        // empty lines would also match.
        EXPECT_EQ (latencyLines[0], latencyLines[1]);
        EXPECT_FALSE (latencyLines[1].empty());
        // ASSERT stops at the first row off by more than 1e-9, so a mismatch reports one row
        // instead of every row.
        for (int k = 0; k < estimation::tableSize; ++k)
            ASSERT_NEAR (tables[1][(size_t) k], tables[0][(size_t) k], 1e-9) << k;
    }
}

TEST_F (MeasureCommandTest, InstalledPluginsAreListedAndAnLv2OneMeasuredByItsUri)
{
    // Both builds installed where hosts look for them.
    const auto vst3Copy = home.path().getChildFile (".vst3/Tarnwell Test Device.vst3");
    const auto lv2Copy = home.path().getChildFile (".lv2/Tarnwell Test Device.lv2");
    ASSERT_TRUE (juce::File (device).copyDirectoryTo (vst3Copy));
    ASSERT_TRUE (juce::File (lv2Device).copyDirectoryTo (lv2Copy));

    const auto list = runMeasure ({ "--list-plugins" });
    ASSERT_EQ (list.code, 0) << list.err;
    // rfind from position 0 checks that the output begins with this header.
    EXPECT_EQ (list.out.rfind ("Name\tFormat\tPath or URI\n", 0), 0u) << list.out;
    const auto vst3Line = "\nTarnwell Test Device\tVST3\t" + vst3Copy.getFullPathName().toStdString() + "\n";
    const auto lv2Line = "\nTarnwell Test Device\tLV2\t" + lv2DeviceUri + "\n";
    EXPECT_NE (list.out.find (vst3Line), std::string::npos) << list.out;
    EXPECT_NE (list.out.find (lv2Line), std::string::npos) << list.out;
    // Besides both lines being present, the VST3 entry must come before the LV2 one.
    EXPECT_LT (list.out.find (vst3Line), list.out.find (lv2Line)) << "VST3 first";

    const auto byUri = runMeasure ({ "--plugin", lv2DeviceUri, "--param", "drive=4", "--algorithm", "odr", "--csv", path ("u.csv") });
    ASSERT_EQ (byUri.code, 0) << byUri.err;
    // Measured by URI, the output opens with the name followed by the URI in brackets.
    EXPECT_EQ (byUri.out.rfind ("Plug-in: Tarnwell Test Device (" + lv2DeviceUri + ")\n", 0), 0u) << byUri.out;
    EXPECT_LT (deviation (readTable (file ("u.csv")), 4.0), 0.004);

    // The same URI from another bundle would not be the one loaded: an error, not a wrong curve.
    const auto shadowed = runMeasure ({ "--plugin", lv2Device, "--csv", path ("s.csv") });
    // Once the copy is installed, the build-tree bundle shares its URI; measuring it must exit 1
    // and leave no CSV.
    EXPECT_EQ (shadowed.code, 1);
    EXPECT_NE (shadowed.err.find ("is also installed in a standard LV2 folder"), std::string::npos) << shadowed.err;
    EXPECT_FALSE (file ("s.csv").exists());
}

TEST_F (MeasureCommandTest, OnePluginOfABundlePickedByName)
{
    // With drive 2 the clipper reaches its limits at x = ±0.5; its peak is already 1, so unlike
    // tanh it needs no normalising.
    const auto clipper = [] (double x) { return juce::jlimit (-1.0, 1.0, 2.0 * x); };
    struct Case
    {
        std::vector<std::string> args;
        const char* name;
        std::function<double (double)> curve;
    };
    // A class is picked by --name in another case, by a name after a colon, by URI through --name,
    // and by --name on a single-class bundle.
    const std::vector<Case> cases {
        { { "--plugin", pairBundle, "--name", "Tarnwell Test Clipper" }, "Tarnwell Test Clipper", clipper },
        { { "--plugin", pairBundle + ":tarnwell test clipper" }, "Tarnwell Test Clipper", clipper },
        { { "--plugin", pairBundle, "--name", "https://veltrane.com/plugins/tarnwell-test-clipper" }, "Tarnwell Test Clipper", clipper },
        { { "--plugin", pairBundle + ":Tarnwell Test Device" }, "Tarnwell Test Device",
          [] (double x) { return std::tanh (2.0 * x) / std::tanh (2.0); } },
        { { "--plugin", device, "--name", "tarnwell test device" }, "Tarnwell Test Device",
          [] (double x) { return std::tanh (2.0 * x) / std::tanh (2.0); } },
    };
    for (const auto& c : cases)
    {
        // args[1] is the plug-in argument, which tells the cases apart in failure output.
        SCOPED_TRACE (c.args[1]);
        auto args = c.args;
        args.insert (args.end(), { "--csv", path ("p.csv") });
        const auto r = runMeasure (args);
        ASSERT_EQ (r.code, 0) << r.err;
        // Only the start of the output is checked, up to the opening bracket after the name.
        EXPECT_EQ (r.out.rfind ("Plug-in: " + std::string (c.name) + " (", 0), 0u) << r.out;
        // Mean's straight lines cut the clipper's knee by 0.038 at 997 Hz (measured).
        EXPECT_LT (deviation (readTable (file ("p.csv")), c.curve), 0.05);
    }
}

TEST_F (MeasureCommandTest, DebianWaveShaperFollowsItsDocumentedCurve)
{
    const std::string shaper = "http://plugin.org.uk/swh-plugins/shaper";
    // Skipped rather than failed when the system bundle is absent.
    if (! juce::File ("/usr/lib/lv2/shaper-swh.lv2").isDirectory())
        GTEST_SKIP() << "Debian's swh-lv2 is not installed: no " << shaper << " to measure";

    // Its documented curve for a "Waveshape" s of 1 or more: y = sign(x) |x|^s.
    for (const double s : { 2.0, 3.0 })
    {
        SCOPED_TRACE (s);
        const auto r = runMeasure ({ "--plugin", shaper, "--param", "Waveshape=" + juce::String (s).toStdString(), "--csv", path ("w.csv") });
        ASSERT_EQ (r.code, 0) << r.err;
        EXPECT_NE (r.out.find ("Plug-in: Wave shaper (" + shaper + ")\n"), std::string::npos) << r.out;
        EXPECT_NE (r.out.find (", mono\n"), std::string::npos) << r.out;
        EXPECT_NE (r.out.find ("Latency: 0 samples (reported by the plug-in)\n"), std::string::npos) << r.out;
        // Measured 0.0028 (s = 2) and 0.0037 (s = 3).
        EXPECT_LT (deviation (readTable (file ("w.csv")), [s] (double x) { return std::copysign (std::pow (std::abs (x), s), x); }), 0.006);
    }
}

TEST_F (MeasureCommandTest, EveryErrorIsOneLineAndWritesNothing)
{
    // Three decoys: a text file named as a VST3 bundle, a plain text file, and an empty folder
    // named as an LV2 bundle.
    ASSERT_TRUE (file ("Fake.vst3").replaceWithText ("not a plug-in"));
    ASSERT_TRUE (file ("notes.txt").replaceWithText ("not a plug-in either"));
    ASSERT_TRUE (file ("Empty.lv2").createDirectory());
    const auto out = path ("out.csv");

    // Each case has a label, its arguments, the expected exit code and a text the error line must
    // contain; missing options exit 2, while load and run failures exit 1.
    std::vector<ErrorCase> cases {
        { "missing bundle", { "--plugin", path ("Nothing.vst3"), "--csv", out }, 1, "no such plug-in" },
        { "a file posing as a bundle", { "--plugin", path ("Fake.vst3"), "--csv", out }, 1, "no VST3 plug-in could be loaded" },
        { "a folder posing as a bundle", { "--plugin", path ("Empty.lv2"), "--csv", out }, 1, "no LV2 plug-in could be loaded" },
        { "not a bundle", { "--plugin", path ("notes.txt"), "--csv", out }, 1, "is not a VST3 or LV2 plug-in" },
        { "an LV2 URI nobody installed", { "--plugin", "https://example.org/nothing", "--csv", out }, 1,
          "no LV2 plug-in https://example.org/nothing is installed" },
        { "several plug-ins, no name", { "--plugin", pairBundle, "--csv", out }, 1,
          "holds 2 plug-ins, 'Tarnwell Test Clipper', 'Tarnwell Test Device': pick one with --name NAME" },
        { "no output", { "--plugin", device }, 2, "nothing to write" },
        { "no plug-in", { "--csv", out }, 2, "no plug-in given" },
    };
    // The same for both formats.
    for (const auto& [format, plugin] : { std::pair { "VST3", device }, std::pair { "LV2", lv2Device } })
    {
        // Copies format into a std::string and plugin by value so each appended case owns its
        // text; the output path is appended last, so every row names the same out file.
        const auto row = [&, format = std::string (format), plugin = plugin] (const char* what, std::vector<std::string> more, const char* mentions)
        {
            std::vector<std::string> args { "--plugin", plugin };
            args.insert (args.end(), more.begin(), more.end());
            args.insert (args.end(), { "--csv", out });
            cases.push_back ({ format + ": " + what, args, 1, mentions });
        };
        row ("mute gives silence", { "--param", "mute=1" }, "produces silence");
        row ("unknown parameter", { "--param", "colour=red" }, "has no parameter 'colour'");
        row ("value out of range", { "--param", "drive=20" }, "does not take drive=20");
        // drive=0.3 lies below the range, and the message must quote a range from 0.5, so the
        // value is taken as a plain value and not as a normalised one.
        row ("below the range, not normalised", { "--param", "drive=0.3" }, "from '0.5");
        row ("unknown name", { "--name", "Fuzz" }, "has no plug-in named 'Fuzz'; it holds 'Tarnwell Test Device'");
    }
    // out is passed as the file that must not appear after any case.
    expectOneLineErrors ("measure", runMeasureCommand, cases, { out });
}

#ifdef TARNWELL_PROBE_EXECUTABLE
// Under a file-size limit (a full disk or a quota) the table cannot be written: the old file stays.
TEST_F (MeasureCommandTest, CsvThatCannotBeWrittenKeepsTheOldFile)
{
    ASSERT_TRUE (file ("t.csv").replaceWithText ("previous"));
    // Runs the built executable in the home folder under the limits given by the second argument,
    // so writing the full table fails part-way.
    const auto r = runBuiltTool ({ "measure", "--plugin", device, "--csv", path ("t.csv") }, { 8192, false }, home.path());
    EXPECT_EQ (r.code, 1) << r.err;
    EXPECT_EQ (r.err.rfind ("tarnwell-probe measure: cannot write " + path ("t.csv") + ": ", 0), 0u) << r.err;
    // Exactly one newline in err: the message is a single line.
    EXPECT_EQ (std::count (r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ (file ("t.csv").loadFileAsString(), "previous");
    // Only t.csv is left in the home folder, so the failed write leaves no other file behind.
    EXPECT_EQ (home.path().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}
#endif
