/*
 * Tests the fit subcommand end to end. Capture files are built from sines passed through known
 * curves, written as WAV or AIFF and fed to runFit in-process. The written tables are then
 * compared with the estimator library's own output or with the expected curve. Each FitCommandTest
 * gets a fresh temporary folder, created in SetUp and deleted in TearDown. parseTable turns the
 * CSV into values on the estimation grid, and maxDeviation measures their worst gap to a curve
 * scaled to its peak. Two tests run only when the built executable is configured: one through a
 * shell, one in a forked child under restrictions.
 */
#include "CliTestSupport.h"
#include "CurvePicture.h"
#include "Subcommands.h"

#include "estimation/EstimationGrid.h"
#include "estimation/TransferFunctionEstimator.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <functional>
#include <sstream>
#include <sys/wait.h>

namespace
{
constexpr double pi = 3.14159265358979323846;
using Result = CommandResult;

Result runFit (std::vector<std::string> args)
{
    return runCommand ("fit", runFitCommand, std::move (args));
}

class FitCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // getNonexistentChildFile picks an unused name, so left-over folders from earlier runs are
        // never reused; the ASSERT stops the test if the folder cannot be made.
        dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tarnwell-fit-test", "");
        ASSERT_TRUE (dir.createDirectory());
    }

    void TearDown() override { dir.deleteRecursively(); }

    std::string path (const char* name) const { return dir.getChildFile (name).getFullPathName().toStdString(); }

    std::string writeAudio (const char* name, const std::vector<std::vector<double>>& channels, int bits = 32,
                            double rate = 48000.0, bool aiff = false)
    {
        return writeAudioFile (dir.getChildFile (name), channels, bits, rate, aiff);
    }

    juce::File dir;
};

// delay shifts the sine later by that many samples, fractions allowed, which the latency tests use
// to model a late output; the rate here is always 48 kHz, whatever rate the file is written at.
std::vector<double> sine (int n, double frequency = 997.0, double delay = 0.0, double amplitude = 0.8)
{
    std::vector<double> v (static_cast<std::size_t> (n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t> (i)] = amplitude * std::sin (2.0 * pi * frequency * (i - delay) / 48000.0);
    return v;
}

std::vector<double> through (const std::vector<double>& x, const std::function<double (double)>& f)
{
    std::vector<double> y (x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = f (x[i]);
    return y;
}

// Rounds each value to float precision, as a 32-bit float file stores it, so the library call sees
// the same samples the command read and the tables can be compared exactly.
std::vector<double> asFloat (std::vector<double> v)
{
    for (auto& s : v)
        s = static_cast<float> (s);
    return v;
}

// Parses "x,y" lines; checks there are 16384 and that x runs over the grid exactly.
std::vector<double> parseTable (const std::string& csv)
{
    std::vector<double> y;
    std::istringstream in (csv);
    std::string line;
    int k = 0;
    while (std::getline (in, line))
    {
        const auto comma = line.find (',');
        EXPECT_NE (comma, std::string::npos) << line;
        // x must equal the grid value exactly, so the CSV has to print x with enough digits to
        // read back to the same double.
        EXPECT_EQ (std::strtod (line.substr (0, comma).c_str(), nullptr), estimation::gridX (k)) << k;
        y.push_back (std::strtod (line.substr (comma + 1).c_str(), nullptr));
        ++k;
    }
    // A table of the wrong length is still returned as read, after the count is flagged.
    EXPECT_EQ (y.size(), static_cast<std::size_t> (estimation::tableSize));
    return y;
}

// The curve is divided by its own peak over the grid, since the fitted table is normalised to peak
// 1; a table shorter than the grid is compared only over its length.
double maxDeviation (const std::vector<double>& table, const std::function<double (double)>& f)
{
    double peak = 0.0;
    for (int k = 0; k < estimation::tableSize; ++k)
        peak = std::max (peak, std::abs (f (estimation::gridX (k))));
    double worst = 0.0;
    for (int k = 0; k < estimation::tableSize && k < static_cast<int> (table.size()); ++k)
        worst = std::max (worst, std::abs (table[static_cast<std::size_t> (k)] - f (estimation::gridX (k)) / peak));
    return worst;
}

std::string readFile (const std::string& p)
{
    return juce::File (p).loadFileAsString().toStdString();
}

// The curve every synthetic device here applies to its 0.8-peak sine.
const auto tanh2 = [] (double v) { return std::tanh (2.0 * v); };
// The recordings peak at 0.8; normalised to peak 1, the device reads tanh(1.6 x').
const auto seenTanh2 = [] (double v) { return std::tanh (1.6 * v); };
} // namespace

// Stereo input carries X on channel 0 and Y on channel 1; 70000 samples is more than the 65536
// compared below, so the match also shows the command keeps the newest samples.
TEST_F (FitCommandTest, StereoFileGivesTheEstimatorsTablesExactly)
{
    const auto x = sine (70000);
    const auto y = through (x, tanh2);
    const auto input = writeAudio ("capture.wav", { x, y });

    // Both algorithms, run with smoothing 7, must give tables identical value for value to the
    // library's, both the smoothed table and the raw one.
    for (const auto& [algorithm, code] : { std::pair { "mean", EstimationAlgorithm::Mean }, std::pair { "odr", EstimationAlgorithm::ODR } })
    {
        SCOPED_TRACE (algorithm);
        const auto r = runFit ({ "--input", input, "--algorithm", algorithm, "--smoothing", "7", "--out", path ("table.csv"),
                                 "--raw-out", path ("raw.csv") });
        ASSERT_EQ (r.code, 0) << r.err;
        EXPECT_EQ (r.out.rfind ("Verdict: Good. ", 0), 0u) << r.out; // the report, as the table went to a file
        EXPECT_TRUE (r.err.empty());

        // The same newest 65536 float samples through the library.
        const auto fx = asFloat (std::vector<double> (x.end() - 65536, x.end()));
        const auto fy = asFloat (std::vector<double> (y.end() - 65536, y.end()));
        const auto expected = estimateTransferFunction (fx, fy, 7, code);
        EXPECT_EQ (parseTable (readFile (path ("table.csv"))), expected.table);
        EXPECT_EQ (parseTable (readFile (path ("raw.csv"))), expected.rawTable);
        // Besides matching the library, the smoothed table must lie within 0.006 of the normalised
        // curve.
        EXPECT_LT (maxDeviation (expected.table, seenTanh2), 0.006);
    }
}

TEST_F (FitCommandTest, MonoFilesWithLatencyToStandardOutput)
{
    // The device delays its output by 2.5 samples; 16-bit files.
    const auto x = sine (40000);
    // Y is the curve applied to a sine 2.5 samples later: a device whose output lags its input by
    // 2.5 samples.
    const auto y = through (sine (40000, 997.0, 2.5), tanh2);
    const auto xFile = writeAudio ("x.wav", { x }, 16);
    const auto yFile = writeAudio ("y.wav", { y }, 16);

    // Compensating the 2.5-sample lag with --latency-x, the fit over 32k samples comes within
    // 0.003 of the curve.
    const auto aligned = runFit ({ "--x", xFile, "--y", yFile, "--latency-x", "2.5", "--algorithm", "ODR", "--length", "32k" });
    ASSERT_EQ (aligned.code, 0) << aligned.err;
    EXPECT_LT (maxDeviation (parseTable (aligned.out), seenTanh2), 0.003);

    // Uncompensated, each X sample is paired with a Y from another instant and the table strays by
    // more than 0.05; this call also uses the --name=value spelling and a lower-case algorithm.
    const auto unaligned = runFit ({ "--x", xFile, "--y", yFile, "--algorithm=odr", "--length=32k" });
    ASSERT_EQ (unaligned.code, 0) << unaligned.err;
    EXPECT_GT (maxDeviation (parseTable (unaligned.out), seenTanh2), 0.05);

    // Found instead of given: reported on standard error while the table goes to standard
    // output, on standard output when it goes to a file.
    const auto found = runFit ({ "--x", xFile, "--y", yFile, "--latency", "auto", "--algorithm", "odr", "--length", "32k" });
    ASSERT_EQ (found.code, 0) << found.err;
    // rfind at position 0 checks a prefix: the found latency and then the verdict open standard
    // error.
    EXPECT_EQ (found.err.rfind ("Latency: 2.5 samples (found)\nVerdict: Good. ", 0), 0u) << found.err;
    EXPECT_LT (maxDeviation (parseTable (found.out), seenTanh2), 0.003);

    // X arriving late is compensated on Y, and an inverting device is found as well.
    const auto inverted = through (x, [] (double v) { return -tanh2 (v); });
    // Now X is the late one, by 3 samples, and Y is inverted; the found latency comes out
    // negative, -3.
    const auto lateX = writeAudio ("latex.wav", { sine (40000, 997.0, 3.0) }, 16);
    const auto invertedY = writeAudio ("inverted.wav", { inverted }, 16);
    const auto early = runFit ({ "--x", lateX, "--y", invertedY, "--latency", "auto", "--algorithm", "odr", "--out", path ("e.csv") });
    ASSERT_EQ (early.code, 0) << early.err;
    // With --out, the latency line goes to standard output and standard error stays empty.
    EXPECT_EQ (early.out.rfind ("Latency: -3 samples (found)\n", 0), 0u) << early.out;
    EXPECT_TRUE (early.err.empty()) << early.err;
    EXPECT_LT (maxDeviation (parseTable (readFile (path ("e.csv"))), [] (double v) { return -seenTanh2 (v); }), 0.003);
}

TEST_F (FitCommandTest, ReportNamesAWrongLagAndWritesJson)
{
    // The device's output is 2.5 samples late and nothing compensates it.
    const auto x = sine (40000);
    const auto xFile = writeAudio ("x.wav", { x }, 24);
    const auto yFile = writeAudio ("y.wav", { through (sine (40000, 997.0, 2.5), tanh2) }, 24);

    // Without a latency option the report diagnoses the lag; the exit status is still 0 and the
    // table is still written.
    const auto late = runFit ({ "--x", xFile, "--y", yFile, "--out", path ("t.csv"), "--report", path ("late.json") });
    ASSERT_EQ (late.code, 0) << late.err;
    EXPECT_EQ (late.out.rfind ("Verdict: Poor. The output arrives 2.5 samples late: set X Lag to 2.5.\n", 0), 0u) << late.out;
    for (const char* line : { "\nFit error:    ", "\nMemory:       loop width ", "\nLag:          2.5 samples, output late",
                              "\nInput levels: ", "\nLevels:       X peaks at -1.9 dBFS", "\nTo compensate the lag: --latency 2.5\n" })
        EXPECT_NE (late.out.find (line), std::string::npos) << line << "\n" << late.out;

    const auto json = juce::JSON::parse (juce::File (path ("late.json")));
    // The keys must appear in exactly reportKeys' order, not merely as the same set.
    EXPECT_EQ (jsonKeys (json), reportKeys);
    EXPECT_EQ (json["verdict"].toString(), "poor");
    EXPECT_TRUE ((bool) json["lagFound"]);
    EXPECT_NEAR ((double) json["lagSamples"], 2.5, 0.01);
    EXPECT_NEAR ((double) json["cancelLatencyX"], 2.5, 0.01);
    // The whole correction is put on X; Y's stays exactly zero.
    EXPECT_EQ ((double) json["cancelLatencyY"], 0.0);
    EXPECT_NEAR ((double) json["cancelLatency"], 2.5, 0.01);
    EXPECT_GT ((double) json["memory"], 0.3);
    EXPECT_GT ((double) json["fitErrorDb"], -15.0);
    // The sine's 0.8 amplitude is 20·log10(0.8), about -1.94 dBFS, the -1.9 printed above.
    EXPECT_NEAR ((double) json["peakXDbfs"], 20.0 * std::log10 (0.8), 0.01);
    ASSERT_EQ (json["findings"].size(), 1);
    EXPECT_EQ (json["findings"][0]["kind"].toString(), "lag");
    EXPECT_EQ (json["findings"][0]["severity"].toString(), "poor");

    // Following the advice: the same recording with the lag compensated is a good measurement.
    const auto aligned = runFit ({ "--x", xFile, "--y", yFile, "--latency", "2.5", "--out", path ("t.csv"), "--report", path ("aligned.json") });
    ASSERT_EQ (aligned.code, 0) << aligned.err;
    EXPECT_NE (aligned.out.find ("Lag:          none found\n"), std::string::npos) << aligned.out;
    const auto good = juce::JSON::parse (juce::File (path ("aligned.json")));
    EXPECT_EQ (good["verdict"].toString(), "good");
    EXPECT_FALSE ((bool) good["lagFound"]);
    EXPECT_LT ((double) good["fitErrorDb"], -40.0);
    EXPECT_EQ (good["findings"].size(), 0);
}

TEST_F (FitCommandTest, LengthTakesTheNewestSamplesAndAiffWorks)
{
    // The first part goes through a hard clip, the newest 16384 samples through tanh(2x).
    const auto x = sine (50000);
    // The older part uses another curve, a hard clip at a third of full scale, so any table
    // drawing on those samples strays from tanh.
    auto y = through (x, [] (double v) { return std::clamp (3.0 * v, -1.0, 1.0); });
    for (std::size_t i = x.size() - 16384; i < x.size(); ++i)
        y[i] = tanh2 (x[i]);
    // 24-bit AIFF at 44.1 kHz covers the other format and rate; the curve does not depend on the
    // rate.
    const auto input = writeAudio ("mixed.aiff", { x, y }, 24, 44100.0, true);

    // 16k takes only the newest 16384 samples, all of which went through tanh(2x).
    const auto newest = runFit ({ "--input", input, "--length", "16k" });
    ASSERT_EQ (newest.code, 0) << newest.err;
    EXPECT_LT (maxDeviation (parseTable (newest.out), seenTanh2), 0.006);

    // 64k asks for more than the file's 50000 samples; the table then includes clipped samples and
    // strays by more than 0.05.
    const auto longer = runFit ({ "--input", input, "--length", "64k" });
    ASSERT_EQ (longer.code, 0) << longer.err;
    EXPECT_GT (maxDeviation (parseTable (longer.out), seenTanh2), 0.05);
}

TEST_F (FitCommandTest, EveryErrorIsOneLineAndWritesNothing)
{
    const auto x = sine (20000);
    const auto y = through (x, tanh2);
    const auto stereo = writeAudio ("stereo.wav", { x, y });
    const auto mono = writeAudio ("mono.wav", { x });
    const auto monoY = writeAudio ("monoy.wav", { y });
    // Ten samples shorter than X, for the length mismatch.
    const auto shortY = writeAudio ("short.wav", { std::vector<double> (y.begin(), y.end() - 10) });
    const auto otherRate = writeAudio ("rate.wav", { y }, 32, 44100.0);
    const auto silentX = writeAudio ("silentx.wav", { std::vector<double> (x.size(), 0.0), y });
    const auto silentY = writeAudio ("silenty.wav", { x, std::vector<double> (x.size(), 0.0) });
    const auto threeChannels = writeAudio ("three.wav", { x, y, x });
    // Text under a .wav name, so the command has to judge by the contents, not by the extension.
    dir.getChildFile ("notes.wav").replaceWithText ("not audio at all");
    const auto textFile = path ("notes.wav");
    const auto out = path ("out.csv");

    // A WAV whose data chunk claims 2 GB: believed, it would have fit read gigabytes of zeros.
    const auto promising = writeAudio ("promising.wav", { x, y });
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (juce::File (promising).loadFileAsData (bytes));
        const auto* begin = static_cast<const char*> (bytes.getData());
        const std::string_view tag ("data");
        // Finds the first occurrence of the bytes of "data"; the four bytes after it, the chunk
        // size, are overwritten in little-endian order.
        const auto* id = std::search (begin, begin + bytes.getSize(), tag.begin(), tag.end());
        ASSERT_NE (id, begin + bytes.getSize());
        const auto claimed = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x7ffffff0); // the size after the id
        bytes.copyFrom (&claimed, (int) (id - begin) + 4, sizeof (claimed));
        ASSERT_TRUE (juce::File (promising).replaceWithData (bytes.getData(), bytes.getSize()));
    }

    // In these cases status 1 marks a problem with the files or their contents, and status 2 a
    // problem with the command line itself.
    const std::vector<ErrorCase> cases {
        { "missing file", { "--input", path ("nothing.wav"), "--out", out }, 1, "no such file" },
        { "folder", { "--input", dir.getFullPathName().toStdString(), "--out", out }, 1, "folder" },
        { "not audio", { "--input", textFile, "--out", out }, 1, "not a WAV or AIFF" },
        { "header promises more than the file", { "--input", promising, "--out", out }, 1, "is cut short" },
        { "mono to --input", { "--input", mono, "--out", out }, 1, "is mono" },
        { "three channels", { "--input", threeChannels, "--out", out }, 1, "3 channels" },
        { "stereo to --x", { "--x", stereo, "--y", monoY, "--out", out }, 1, "mono file" },
        { "lengths differ", { "--x", mono, "--y", shortY, "--out", out }, 1, "differ in length" },
        { "rates differ", { "--x", mono, "--y", otherRate, "--out", out }, 1, "differ in sample rate" },
        { "silent X", { "--input", silentX, "--out", out }, 1, "no signal on X" },
        { "silent Y", { "--input", silentY, "--out", out }, 1, "no signal on Y" },
        { "no input", { "--out", out }, 2, "no recording" },
        { "both inputs", { "--input", stereo, "--x", mono, "--y", monoY, "--out", out }, 2, "either" },
        { "x without y", { "--x", mono, "--out", out }, 2, "--x needs --y" },
        { "algorithm", { "--input", stereo, "--algorithm", "median", "--out", out }, 2, "--algorithm" },
        { "smoothing 0", { "--input", stereo, "--smoothing", "0", "--out", out }, 2, "--smoothing" },
        { "smoothing text", { "--input", stereo, "--smoothing", "5x", "--out", out }, 2, "--smoothing" },
        { "length", { "--input", stereo, "--length", "20k", "--out", out }, 2, "--length" },
        { "negative latency", { "--input", stereo, "--latency-x", "-1", "--out", out }, 2, "--latency-x" },
        { "latency not a number", { "--input", stereo, "--latency-y", "nan", "--out", out }, 2, "--latency-y" },
        { "auto for one side", { "--input", stereo, "--latency-y", "auto", "--out", out }, 2, "--latency auto" },
        { "latency both ways", { "--input", stereo, "--latency", "auto", "--latency-x", "2", "--out", out }, 2, "not both" },
        { "latency beyond 512", { "--input", stereo, "--latency", "-600", "--out", out }, 2, "--latency" },
        { "auto on silence", { "--input", silentY, "--latency", "auto", "--out", out }, 1, "cannot find the latency" },
        { "auto, then no folder", { "--input", stereo, "--latency", "auto", "--out", path ("missing/out.csv") }, 1, "no such folder" },
        { "png beside out", { "--input", stereo, "--out", out, "--png", out }, 2, "same file" },
        { "unknown option", { "--input", stereo, "--colour", "red", "--out", out }, 2, "unknown option" },
        { "missing value", { "--input", stereo, "--out" }, 2, "needs a value" },
        { "repeated option", { "--input", stereo, "--input", stereo, "--out", out }, 2, "twice" },
        { "stray word", { "fit.csv", "--input", stereo }, 2, "unexpected argument" },
        { "same outputs", { "--input", stereo, "--out", out, "--raw-out", out }, 2, "same file" },
        { "no such folder", { "--input", stereo, "--out", path ("missing/out.csv"), "--raw-out", path ("raw.csv") }, 1, "no such folder" },
    };
    // Neither output may exist after any case; since the folder persists across cases, a stray
    // write would also fail every later case.
    expectOneLineErrors ("fit", runFitCommand, cases, { out, path ("raw.csv") });

    // A failing run leaves an existing output file as it was, and leaves no temporary files.
    juce::File (out).replaceWithText ("previous");
    // silentY fails only after the files are read, so this checks that an existing output survives
    // a content error untouched.
    EXPECT_NE (runFit ({ "--input", silentY, "--out", out }).code, 0);
    EXPECT_EQ (readFile (out), "previous");
    // Counting with and without hidden files must agree: a leftover temporary file named with a
    // leading dot would be counted only by the second.
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
               dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"));
}

TEST_F (FitCommandTest, PictureOfTheFittedCurve)
{
    const auto x = sine (20000);
    const auto input = writeAudio ("capture.wav", { x, through (x, tanh2) });
    // With --png beside --out, both the picture and the table are written.
    const auto r = runFit ({ "--input", input, "--length", "16k", "--png", path ("curve.png"), "--out", path ("curve.csv") });
    ASSERT_EQ (r.code, 0) << r.err;

    const auto picture = juce::ImageFileFormat::loadFrom (juce::File (path ("curve.png")));
    ASSERT_EQ (picture.getWidth(), cli::curvePictureWidth);
    ASSERT_EQ (picture.getHeight(), cli::curvePictureHeight);

    // tanh passes through the middle of the plot and stays far from its upper left quarter.
    const auto middle = picture.getPixelAt (cli::curvePictureWidth / 2 + 12, cli::curvePicturePlotTop + (cli::curvePictureWidth - 64) / 2);
    const auto empty = picture.getPixelAt (cli::curvePictureWidth / 4, cli::curvePicturePlotTop + (cli::curvePictureWidth - 64) / 4);
    EXPECT_GT (middle.getBrightness(), empty.getBrightness() + 0.3f);

    // The verdict line sits between the notes and the plot; without a report the band stays empty.
    auto inkInVerdictBand = [] (const juce::Image& image)
    {
        int ink = 0;
        // The pixel at (2, 2) is taken as the background; every differing pixel in rows 64 to 81
        // counts as ink.
        const auto background = image.getPixelAt (2, 2);
        for (int row = 64; row < 82; ++row)
            for (int column = 44; column < cli::curvePictureWidth - 20; ++column)
                ink += image.getPixelAt (column, row) != background ? 1 : 0;
        return ink;
    };
    EXPECT_GT (inkInVerdictBand (picture), 200);
    // A picture rendered directly with a default MeasurementReport must leave the band blank.
    const auto bytes = cli::renderCurvePicture (std::vector<double> (16384, 0.0), "title", "notes", MeasurementReport {});
    EXPECT_EQ (inkInVerdictBand (juce::ImageFileFormat::loadFrom (bytes.data(), bytes.size())), 0);
}

TEST_F (FitCommandTest, HelpDocumentsTheOptions)
{
    // --help exits with 0 and names every option on standard output.
    const auto r = runFit ({ "--help" });
    EXPECT_EQ (r.code, 0);
    for (const char* word : { "--input", "--x", "--y", "--algorithm", "--smoothing", "--length", "--latency-x", "--latency-y",
                              "--latency auto", "--out", "--raw-out", "--png", "--report" })
        EXPECT_NE (r.out.find (word), std::string::npos) << word;
}

#ifdef TARNWELL_PROBE_EXECUTABLE
// The built command itself: dispatch, exit status and streams.
TEST_F (FitCommandTest, BuiltCommandRunsFromTheShell)
{
    const auto x = sine (20000);
    const auto input = writeAudio ("capture.wav", { x, through (x, tanh2) });
    const std::string exe = TARNWELL_PROBE_EXECUTABLE;
    // Streams are redirected into files in the test folder; the result is the exit status, or -1
    // when the shell did not exit normally.
    auto shell = [&] (const std::string& args) {
        const std::string cmd = "'" + exe + "' " + args + " > '" + path ("stdout.txt") + "' 2> '" + path ("stderr.txt") + "'";
        const int status = std::system (cmd.c_str());
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    };

    EXPECT_EQ (shell ("--help"), 0);
    // The top-level help lists the fit subcommand.
    EXPECT_NE (readFile (path ("stdout.txt")).find ("  fit "), std::string::npos);

    EXPECT_EQ (shell ("fit --input '" + input + "' --out '" + path ("t.csv") + "'"), 0);
    EXPECT_EQ (parseTable (readFile (path ("t.csv"))).size(), 16384u);
    EXPECT_TRUE (readFile (path ("stderr.txt")).empty());

    // A missing input exits with 1; the error line starts with the tool's and the command's names,
    // and standard output stays empty.
    EXPECT_EQ (shell ("fit --input '" + path ("missing.wav") + "'"), 1);
    EXPECT_EQ (readFile (path ("stderr.txt")).rfind ("tarnwell-probe fit: no such file", 0), 0u);
    EXPECT_TRUE (readFile (path ("stdout.txt")).empty());

    // A misspelt command is a usage error, status 2.
    EXPECT_EQ (shell ("fot"), 2);
    EXPECT_NE (readFile (path ("stderr.txt")).find ("unknown command"), std::string::npos);
}
#endif

#ifdef TARNWELL_PROBE_EXECUTABLE
// Every output option under a file-size limit (a full disk or a quota; `ulimit -f`) and in a folder
// the user may not write: one error line, status 1, the previous files as they were and no
// temporary file left. The limit and the user switch apply only to the forked tool.
TEST_F (FitCommandTest, FailedWritesKeepThePreviousOutputs)
{
    const auto x = sine (20000);
    const auto input = writeAudio ("capture.wav", { x, through (x, tanh2) });
    const juce::File outputs = dir.getChildFile ("outputs");
    ASSERT_TRUE (outputs.createDirectory());
    auto out = [&] (const char* name) { return outputs.getChildFile (name).getFullPathName().toStdString(); };

    struct Case
    {
        const char* what;
        std::vector<std::string> options;
        testing_support::ChildRestrictions restrictions;
        const char* reason;
    };
    // The first field is the file-size limit in bytes, the second whether the child switches to an
    // unprivileged user.
    const testing_support::ChildRestrictions limit8k { 8192, false }, readOnly { std::nullopt, true };
    const Case cases[] = {
        { "--out preset, 8 KB limit", { "--out", out ("t.tfunc") }, limit8k, "too large" },
        { "--out table, 8 KB limit", { "--out", out ("t.csv") }, limit8k, "too large" },
        { "--raw-out, 8 KB limit", { "--raw-out", out ("r.tfunc") }, limit8k, "too large" },
        { "--png, 8 KB limit", { "--png", out ("p.png") }, limit8k, "too large" },
        // The preset fits under 100 KB, the CSV of the raw table does not: neither is replaced.
        { "second file over the limit", { "--out", out ("t.tfunc"), "--raw-out", out ("r.csv") }, { 100000, false }, "r.csv" },
        { "read-only folder", { "--out", out ("t.tfunc"), "--png", out ("p.png") }, readOnly, "Permission denied" },
    };
    // Every output name the cases use, filled with known text before each case so that any
    // replacement shows.
    const char* const existing[] = { "t.tfunc", "t.csv", "r.tfunc", "r.csv", "p.png" };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        for (const char* name : existing)
            ASSERT_TRUE (outputs.getChildFile (name).replaceWithText (juce::String ("previous ") + name));
        // Read-only only for the case run as an unprivileged user, since a privileged process can
        // write despite the permission bits.
        outputs.setReadOnly (c.restrictions.unprivilegedUser);

        std::vector<std::string> args { "fit", "--input", input, "--artist", "Ada" };
        args.insert (args.end(), c.options.begin(), c.options.end());
        const auto r = runBuiltTool (args, c.restrictions, dir);
        // Restored before any assertion, so neither a failing nor a skipped case leaves the folder
        // read-only for TearDown.
        outputs.setReadOnly (false);
        // GTEST_SKIP ends the whole test, so the remaining cases are skipped as well.
        if (r.code == testing_support::childCannotSwitchUser)
            GTEST_SKIP() << "cannot switch to an unprivileged user here";

        EXPECT_EQ (r.code, 1) << r.err;
        EXPECT_EQ (r.err.rfind ("tarnwell-probe fit: cannot write ", 0), 0u) << r.err;
        EXPECT_EQ (std::count (r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE (r.err.find (c.reason), std::string::npos) << r.err;
        for (const char* name : existing)
            EXPECT_EQ (outputs.getChildFile (name).loadFileAsString(), juce::String ("previous ") + name) << name;
        // Still exactly the five files written above, so no temporary file was left beside them.
        EXPECT_EQ (outputs.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 5) << "a temporary file was left";
    }
}
#endif
