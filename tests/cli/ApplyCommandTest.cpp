#include "CliTestSupport.h"
#include "FitPipeline.h"
#include "Subcommands.h"
#include "support/TestSupport.h"

#include "estimation/EstimationGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double rate = 48000.0;

CommandResult runApply (std::vector<std::string> args)
{
    return runCommand ("apply", runApplyCommand, std::move (args));
}

// Plucked strings (Karplus-Strong) at guitar pitches, one after another, peaking at 0.9:
// material with a changing pitch and decaying level, unlike the test tone.
std::vector<double> pluckedNotes()
{
    std::vector<double> out;
    std::uint32_t seed = 12345;
    for (const double pitch : { 82.41, 110.0, 146.83, 196.0, 110.0 })
    {
        std::vector<double> string ((std::size_t) std::lround (rate / pitch));
        for (auto& s : string)
        {
            seed = seed * 1664525u + 1013904223u;
            s = (double) (seed >> 8) / (double) (1u << 24) * 2.0 - 1.0;
        }
        // A pick, not a burst of white noise: moving averages keep the excitation below
        // about 4 kHz, as a guitar pickup's output mostly is.
        for (int pass = 0; pass < 3; ++pass)
        {
            const auto noise = string;
            for (std::size_t i = 0; i < string.size(); ++i)
            {
                double sum = 0.0;
                for (std::size_t j = 0; j < 6; ++j)
                    sum += noise[(i + j) % noise.size()];
                string[i] = sum / 6.0;
            }
        }
        for (std::size_t i = 0, k = 0; i < (std::size_t) (0.7 * rate); ++i, k = (k + 1) % string.size())
        {
            const double next = string[(k + 1) % string.size()];
            out.push_back (string[k]);
            string[k] = 0.996 * 0.5 * (string[k] + next);
        }
    }
    const double peak = std::abs (*std::max_element (out.begin(), out.end(), [] (double a, double b) { return std::abs (a) < std::abs (b); }));
    for (auto& s : out)
        s *= 0.9 / peak;
    return out;
}

std::vector<double> sine (std::size_t n, double frequency, double amplitude)
{
    std::vector<double> v (n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = amplitude * std::sin (2.0 * pi * frequency * (double) i / rate);
    return v;
}

// The built test device, hosted as a DAW would: y = tanh(2x), 5 samples late.
std::vector<double> playThroughTestDevice (const std::vector<double>& x)
{
    juce::String error;
    auto device = testing_support::loadVst3 (TARNWELL_TEST_DEVICE_BUNDLE, rate, 512, error);
    EXPECT_NE (device, nullptr) << error;
    if (device == nullptr)
        return {};
    device->prepareToPlay (rate, 512);
    std::vector<double> y;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (std::size_t done = 0; done < x.size(); done += 512)
    {
        const int count = (int) std::min<std::size_t> (512, x.size() - done);
        buffer.setSize (2, count, false, false, true);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < count; ++i)
                buffer.setSample (c, i, (float) x[done + (std::size_t) i]);
        device->processBlock (buffer, midi);
        y.insert (y.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + count);
    }
    device->releaseResources();
    return y;
}

struct Recording
{
    std::vector<std::vector<double>> channels;
    double sampleRate = 0.0;
    int bits = 0;
};

Recording readRecording (const juce::File& file)
{
    const auto audio = cli::readAudioFile (file);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    return { audio.channels, audio.sampleRate, reader != nullptr ? (int) reader->bitsPerSample : 0 };
}

// Energy at frequencies that are not multiples of 5 kHz, over 4800 samples (100 periods of the
// 48-sample pattern a 5 kHz tone at 48 kHz makes) from the steady middle of the signal: what is
// left after taking out the least-squares fit of DC and 5, 10, 15 and 20 kHz, which are
// orthogonal over whole periods.
double nonHarmonicEnergy (const std::vector<double>& y)
{
    constexpr std::size_t first = 19200, count = 4800;
    std::vector<double> rest (y.begin() + first, y.begin() + first + count);
    for (int h = 0; h <= 4; ++h)
    {
        const double w = 2.0 * pi * 5000.0 * h / rate;
        double c = 0.0, s = 0.0;
        for (std::size_t i = 0; i < count; ++i)
        {
            c += rest[i] * std::cos (w * (double) i);
            s += rest[i] * std::sin (w * (double) i);
        }
        const double norm = h == 0 ? (double) count : 0.5 * (double) count;
        for (std::size_t i = 0; i < count; ++i)
            rest[i] -= (c * std::cos (w * (double) i) + (h == 0 ? 0.0 : s * std::sin (w * (double) i))) / norm;
    }
    double energy = 0.0;
    for (double v : rest)
        energy += v * v;
    return energy;
}

class ApplyCommandTest : public ::testing::Test
{
protected:
    std::string path (const char* name) const { return home.path().getChildFile (name).getFullPathName().toStdString(); }
    juce::File file (const char* name) const { return home.path().getChildFile (name); }
    std::string writeAudio (const char* name, const std::vector<std::vector<double>>& channels, double sampleRate = rate)
    {
        return writeAudioFile (file (name), channels, 32, sampleRate);
    }

    testing_support::TempHome home;
};
} // namespace

// The whole loop on the project's test device: a curve measured by measure, or fitted from a
// recorded test tone, plays a recording of plucked strings the way the device does. Both curves
// lie within about 0.004 of tanh(2x), which on this material comes to -51 dB. The bound of
// -40 dB leaves room for that and is far below what a fault in the chain gives: a clone a
// quarter of a sample out of line (one fast sample of the 4x filters' delay) comes to -28 dB,
// one whole sample to -16 dB.
TEST_F (ApplyCommandTest, CloneOfTheTestDeviceMatchesItsRecording)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const auto di = pluckedNotes();
    writeAudio ("di.wav", { di });
    writeAudio ("di-device.wav", { playThroughTestDevice (di) });

    // The test tone measure plays, recorded through the device as fit takes it.
    const auto tone = sine (96000, 997.0, 1.0);
    writeAudio ("capture.wav", { tone, playThroughTestDevice (tone) });

    const auto measured = runCommand ("measure", runMeasureCommand,
                                      { "--plugin", TARNWELL_TEST_DEVICE_BUNDLE, "--out", path ("measured.tfunc") });
    ASSERT_EQ (measured.code, 0) << measured.err;
    const auto fitted = runCommand ("fit", runFitCommand, { "--input", path ("capture.wav"), "--latency", "auto", "--out", path ("fitted.tfunc") });
    ASSERT_EQ (fitted.code, 0) << fitted.err;

    for (const char* preset : { "measured.tfunc", "fitted.tfunc" })
    {
        SCOPED_TRACE (preset);
        const auto r = runApply ({ "--preset", path (preset), "--input", path ("di.wav"), "--out", path ("clone.wav"),
                                   "--compare", path ("di-device.wav"), "--latency", "auto", "--report", path ("report.json") });
        ASSERT_EQ (r.code, 0) << r.err;
        EXPECT_TRUE (r.err.empty()) << r.err;
        EXPECT_NE (r.out.find ("Latency: 5 samples (found)\n"), std::string::npos) << r.out;

        const auto report = juce::JSON::parse (file ("report.json"));
        const double esr = report["errorToSignalDb"];
        const double bandEsr = report["firstHarmonicBand"]["errorToSignalDb"];
        RecordProperty (std::string (preset) + " errorToSignalDb", juce::String (esr, 2).toStdString());
        RecordProperty (std::string (preset) + " firstHarmonicBandDb", juce::String (bandEsr, 2).toStdString());
        EXPECT_LT (esr, -40.0) << r.out;
        EXPECT_LT (bandEsr, -40.0) << r.out;
        EXPECT_DOUBLE_EQ ((double) report["latencySamples"], 5.0);

        const auto clone = readRecording (file ("clone.wav"));
        EXPECT_EQ (clone.bits, 32);
        EXPECT_EQ (clone.sampleRate, rate);
        ASSERT_EQ (clone.channels.size(), 1u);
        EXPECT_EQ (clone.channels[0].size(), di.size());
    }
}

// A 5 kHz sine at full scale through a hard clip at quarter scale (12 dB into the clip): at the
// file's own rate its odd harmonics from 25 kHz up fold back between the harmonics; at 4x only
// those near 192 kHz do. Measured: 34.2 dB better at 4x (ideal filters: 33.8 dB). A clip at half
// scale has less energy up there to remove: 28.7 dB (ideal 29.7 dB). JUCE's default half-band
// stage, which lets the 25 kHz harmonic back in at 23 kHz, reached only 17 dB at half scale.
TEST_F (ApplyCommandTest, OversamplingKeepsAHardClipFromAliasing)
{
    std::vector<double> hardClip ((std::size_t) estimation::tableSize);
    for (int k = 0; k < estimation::tableSize; ++k)
        hardClip[(std::size_t) k] = std::clamp (4.0 * estimation::gridX (k), -1.0, 1.0);
    ASSERT_TRUE (file ("clip.csv").replaceWithText (cli::tableCsv (hardClip)));
    writeAudio ("sine.wav", { sine (48000, 5000.0, 1.0) });

    std::map<std::string, double> energy;
    for (const char* factor : { "1", "4" })
    {
        const std::string out = path ("clipped.wav");
        const auto r = runApply ({ "--csv", path ("clip.csv"), "--input", path ("sine.wav"), "--out", out, "--oversample", factor });
        ASSERT_EQ (r.code, 0) << r.err;
        const auto clipped = readRecording (juce::File (out)).channels[0];
        double total = 0.0;
        for (std::size_t i = 19200; i < 19200 + 4800; ++i)
            total += clipped[i] * clipped[i];
        energy[factor] = nonHarmonicEnergy (clipped);
        RecordProperty (std::string ("nonHarmonicDb at ") + factor + "x",
                        juce::String (10.0 * std::log10 (energy[factor] / total), 1).toStdString());
    }
    EXPECT_GT (10.0 * std::log10 (energy["1"] / energy["4"]), 30.0);
}

TEST_F (ApplyCommandTest, BadInputGivesOneErrorLineAndWritesNothing)
{
    ASSERT_TRUE (file ("broken.tfunc").replaceWithText ("not a preset"));
    std::vector<double> identity ((std::size_t) estimation::tableSize);
    for (int k = 0; k < estimation::tableSize; ++k)
        identity[(std::size_t) k] = estimation::gridX (k);
    const auto identityCsv = cli::tableCsv (identity);
    ASSERT_TRUE (file ("identity.csv").replaceWithText (identityCsv));
    ASSERT_TRUE (file ("short.csv").replaceWithText (identityCsv.substr (0, identityCsv.find ('\n', identityCsv.find ('\n') + 1) + 1)));
    writeAudio ("in.wav", { sine (4800, 440.0, 0.5) });
    writeAudio ("longer.wav", { sine (4801, 440.0, 0.5) });
    writeAudio ("slower.wav", { sine (4800, 440.0, 0.5) }, 44100.0);

    const auto out = path ("out.wav"), report = path ("report.json");
    const auto in = path ("in.wav"), curve = path ("identity.csv");
    const std::vector<ErrorCase> cases {
        { "unreadable preset", { "--preset", path ("broken.tfunc"), "--input", in, "--out", out }, 1, "broken.tfunc: " },
        { "missing preset", { "--preset", path ("none.tfunc"), "--input", in, "--out", out }, 1, "no such file" },
        { "table of two rows", { "--csv", path ("short.csv"), "--input", in, "--out", out }, 1, "2 rows; a table has 16384" },
        { "device recording of another length",
          { "--csv", curve, "--input", in, "--out", out, "--compare", path ("longer.wav"), "--report", report }, 1,
          "differ in length (4800 and 4801 samples)" },
        { "device recording at another rate",
          { "--csv", curve, "--input", in, "--out", out, "--compare", path ("slower.wav"), "--report", report }, 1,
          "differ in sample rate (48000 and 44100 Hz)" },
        { "output into a missing folder", { "--csv", curve, "--input", in, "--out", path ("no/out.wav") }, 1, "no such folder" },
        { "report into a missing folder",
          { "--csv", curve, "--input", in, "--out", out, "--compare", in, "--report", path ("no/r.json") }, 1, "no such folder" },
        { "output over the input", { "--csv", curve, "--input", in, "--out", in }, 2, "would replace the file of --input" },
        { "oversampling 3", { "--csv", curve, "--input", in, "--out", out, "--oversample", "3" }, 2, "not 1, 2, 4 or 8" },
        { "report without comparison", { "--csv", curve, "--input", in, "--out", out, "--report", report }, 2, "needs --compare" },
    };
    expectOneLineErrors ("apply", runApplyCommand, cases, { out, report });
    EXPECT_EQ (home.path().findChildFiles (juce::File::findFiles, false, "*.wav").size(), 3);
}
