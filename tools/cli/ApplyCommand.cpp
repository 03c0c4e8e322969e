// tarnwell-probe apply: plays a sound file through a measured curve and, given the device's own
// recording of the same file, says how close the clone comes to it.

#include "Subcommands.h"

#include "FitPipeline.h"

#include "estimation/CaptureAlignment.h"
#include "estimation/CloneComparison.h"
#include "estimation/TableCurve.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace
{
// Printed as it is when help is asked for. The ranges, the oversampling factors and the rule that
// --out or --compare is needed are enforced in parseSettings.
const char* const applyHelp = R"help(usage: tarnwell-probe apply (--preset FILE.tfunc | --csv FILE) --input FILE
                           [--out FILE.wav] [--compare DEVICE.wav] [options]

Plays a sound file through a measured transfer function: the clone of the device. x = 1 of
the table stands for the input's full scale; between the 16384 entries the curve is
interpolated linearly (they lie 0.00012 apart, closer than any smooth curve bends, and
straight lines never overshoot the knee of a hard clip); beyond x = -1 and x = 1 the end
values hold.

Curve:
  --preset FILE       a .tfunc preset (as saved by the plug-in, fit or measure)
  --csv FILE          or a table of 16384 lines "x,y" as written by fit or measure

Sound (WAV or AIFF, any channel count, rate and bit depth):
  --input FILE        what to play through the curve
  --out FILE          the clone: same rate and channels as the input, 32-bit float WAV
  --drive DB          gain before the curve (-60 to 60, default 0)
  --level DB          gain after the curve (-60 to 60, default 0)
  --oversample N      run the curve at 1, 2, 4 (default) or 8 times the sample rate, so a
                      hard curve does not alias (linear-phase filters; their delay is
                      taken off, the clone lines up with the input sample for sample)

Comparison with the device:
  --compare FILE      the device's own recording of the input: same length and rate, the
                      same channels as the input, or any number for a mono input
  --latency auto|S    the device's recording lags the input by S samples (fractional,
                      -512 to 512, default 0), or "auto" to find it by correlating the
                      input with the recording, as fit does
  --report FILE.json  also write the figures below as JSON

  Prints two figures, each after matching the clone's level to the device's with the one
  gain that fits best (least squares):
  - error-to-signal: the energy of (device - gain x clone) over the device's energy, in
    dB, over the whole signal;
  - first harmonic band: the same within the octave from f0/1.41 to f0x1.41 around f0, the
    strongest frequency of the input (20 Hz and up), measured on Hann-windowed blocks of
    up to 65536 samples. That band holds the fundamental and no harmonic: a curve's error
    shows in the harmonics, so when this figure is far lower than the first, the
    difference is the curve; when they are close, the device has memory (filters, time
    constants) that no static curve reproduces.

At least one of --out and --compare is needed. Files are replaced only when everything
succeeded. Errors print one line on standard error and exit with status 1 (2 for a bad
command line).

Example:
  tarnwell-probe apply --preset Fuzz.tfunc --input di.wav --out di-clone.wav
  tarnwell-probe apply --preset Fuzz.tfunc --input di.wav --out di-clone.wav \
      --compare di-fuzz.wav --latency auto --report fuzz.json
)help";

// The parsed command line. Optional files are empty when their option is missing; an empty latency
// means 0 samples when comparing.
struct ApplySettings
{
    std::optional<juce::File> preset, csv, out, compare, report;
    juce::File input;
    double driveDb = 0.0, levelDb = 0.0;
    int oversampling = 4;
    std::optional<cli::LatencyOption> latency;
};

// Reads a gain in dB, 0 when the option is missing. -60 and 60 themselves are accepted; anything
// beyond is a usage error.
double parseDecibels (const cli::Options& options, const std::string& name)
{
    const auto text = options.get (name);
    if (! text)
        return 0.0;
    const double v = cli::parseNumber (name, *text);
    if (v < -60.0 || v > 60.0)
        throw cli::usageError ("option " + name + ": " + *text + " is outside -60 to 60 dB");
    return v;
}

// Checks run in a fixed order, so the first problem found decides the message: curve source,
// input, something to do, options that need --compare, clashing files, then the numbers.
ApplySettings parseSettings (const cli::Options& options)
{
    ApplySettings s;
    auto file = [&options] (const char* name) -> std::optional<juce::File>
    {
        if (const auto path = options.get (name))
            return cli::fileArgument (*path);
        return std::nullopt;
    };

    s.preset = file ("--preset");
    s.csv = file ("--csv");
    // Exactly one curve source is allowed.
    if (s.preset && s.csv)
        throw cli::usageError ("give either --preset or --csv, not both");
    if (! s.preset && ! s.csv)
        throw cli::usageError ("no curve given: use --preset FILE.tfunc or --csv FILE (see --help)");

    const auto input = file ("--input");
    if (! input)
        throw cli::usageError ("no sound given: use --input FILE (see --help)");
    s.input = *input;

    s.out = file ("--out");
    s.compare = file ("--compare");
    s.report = file ("--report");
    if (! s.out && ! s.compare)
        throw cli::usageError ("nothing to do: give --out FILE, --compare DEVICE.wav or both");
    // When both --report and --latency are given without --compare, the message names --report.
    if (! s.compare && (s.report || options.has ("--latency")))
        throw cli::usageError (std::string (s.report ? "--report" : "--latency") + " needs --compare DEVICE.wav");

    // Outputs never replace a file this run reads, nor each other.
    const std::vector<std::pair<const char*, std::optional<juce::File>>> named {
        { "--input", s.input }, { "--compare", s.compare }, { "--preset", s.preset }, { "--csv", s.csv }
    };
    // Each output is compared with each input by path. The input is always set; the others only
    // when given.
    for (const auto& [outName, target] : { std::make_pair ("--out", s.out), std::make_pair ("--report", s.report) })
        for (const auto& [inName, source] : named)
            if (target && source && *target == *source)
                throw cli::usageError (std::string (outName) + " would replace the file of " + inName);
    // Two outputs on one path would have one file replace the other.
    if (s.out && s.report && *s.out == *s.report)
        throw cli::usageError ("--out and --report name the same file");

    s.driveDb = parseDecibels (options, "--drive");
    s.levelDb = parseDecibels (options, "--level");
    if (const auto o = options.get ("--oversample"))
    {
        // Any integer other than the four factors is refused on the next line.
        s.oversampling = cli::parseInteger ("--oversample", *o);
        if (s.oversampling != 1 && s.oversampling != 2 && s.oversampling != 4 && s.oversampling != 8)
            throw cli::usageError ("option --oversample: " + *o + " is not 1, 2, 4 or 8");
    }
    // A given latency must lie within -512 to 512 samples; auto is also accepted.
    s.latency = cli::parseLatencyOption (options, -512.0, 512.0);
    return s;
}

std::string fileName (const juce::File& f)
{
    // Every message and the summary print full paths.
    return f.getFullPathName().toStdString();
}

std::vector<double> readCurve (const ApplySettings& s)
{
    std::vector<double> table;
    if (s.preset)
    {
        const auto preset = cli::readPresetFile (*s.preset);
        // The preset's table is copied element by element into a vector of double.
        table.assign (preset.table.begin(), preset.table.end());
    }
    else
    {
        table = cli::readTableCsv (*s.csv);
    }
    // A single NaN or infinity anywhere is refused, naming whichever file the table came from.
    if (! std::all_of (table.begin(), table.end(), [] (double v) { return std::isfinite (v); }))
        throw cli::Failure (fileName (s.preset ? *s.preset : *s.csv) + ": the table holds values that are not finite");
    return table;
}

//==================================================================================================
// The clone: every channel through the curve at `factor` times the rate, with JUCE's
// linear-phase half-band filters; their delay is taken off so the output lines up with the input.
ChannelSignals renderClone (const ChannelSignals& input, const std::vector<double>& table, double drive, double level,
                            int factor)
{
    // n is the first channel's length, and every channel is read up to it.
    const std::size_t channels = input.size(), n = input.front().size();
    const auto fastFactor = static_cast<std::size_t> (factor);
    std::size_t stages = 0;
    // stages is the base-2 logarithm of the factor: 1 gives 0, 2 gives 1, 4 gives 2, 8 gives 3.
    while ((std::size_t (1) << stages) < fastFactor)
        ++stages;

    constexpr std::size_t block = 4096;
    // JUCE's maximum-quality half-band stages, except that the one next to the base rate has
    // a transition about three times narrower (23 to 25 kHz at 48 kHz, not 21 to 27 kHz):
    // otherwise what the curve makes just above the base rate's Nyquist folds back below it.
    // A 5 kHz sine hard-clipped at half scale shows it: its 25 kHz harmonic came back at
    // 23 kHz only 42 dB down; with this stage it is 65 dB down.
    using Oversampling = juce::dsp::Oversampling<double>;
    Oversampling oversampling (channels);
    oversampling.clearOversamplingStages();
    // With factor 1, a dummy stage stands in, so the same up, curve and down path runs at the base
    // rate.
    if (stages == 0)
        oversampling.addDummyOversamplingStage();
    for (std::size_t k = 0; k < stages; ++k)
    {
        // Later stages get wider transitions (0.10 up, 0.12 down) and 10 dB less rejection per
        // stage: up -90, -80, -70 and down -75, -65, -55 dB for stages 0, 1 and 2.
        const float transitionUp = k == 0 ? 0.02f : 0.10f, transitionDown = k == 0 ? 0.02f : 0.12f;
        oversampling.addOversamplingStage (Oversampling::filterHalfBandFIREquiripple, transitionUp, -90.0f + 10.0f * (float) k,
                                           transitionDown, -75.0f + 10.0f * (float) k);
    }
    // Sized for the largest block; every call below passes at most 4096 base-rate samples.
    oversampling.initProcessing (block);

    // The filters delay by a whole number of fast samples, not always of base-rate ones. JUCE's
    // own remedy is an allpass that bends the phase at high frequencies (-46 dB error on a
    // 1 kHz + 5 kHz mixture at 4x); a few fast samples more of plain delay make it exact instead.
    const auto fastDelay = static_cast<std::size_t> (std::lround (oversampling.getLatencyInSamples() * factor));
    // Rounded up to whole base-rate samples. Example: 10 fast samples at factor 4 give delay = (10
    // + 3) / 4 = 3 base samples and padding = 3 x 4 - 10 = 2 fast samples. The total delay is then
    // exactly 12 fast samples.
    const std::size_t delay = (fastDelay + fastFactor - 1) / fastFactor;
    const std::size_t padding = delay * fastFactor - fastDelay;
    // Per channel, the last padding fast samples of the previous block, carried into the next; all
    // zeros before the first block.
    std::vector<std::vector<double>> carried (channels, std::vector<double> (padding, 0.0));

    ChannelSignals out (channels, std::vector<double> (n));
    juce::AudioBuffer<double> buffer ((int) channels, (int) block);
    std::vector<double> shifted;
    // The filters' tail is flushed with silence after the last input sample.
    for (std::size_t start = 0; start < n + delay; start += block)
    {
        const std::size_t length = std::min (block, n + delay - start);
        for (std::size_t c = 0; c < channels; ++c)
        {
            double* samples = buffer.getWritePointer ((int) c);
            for (std::size_t i = 0; i < length; ++i)
                samples[i] = start + i < n ? drive * input[c][start + i] : 0.0;
        }

        juce::dsp::AudioBlock<double> baseRate (buffer.getArrayOfWritePointers(), channels, length);
        // The returned block is factor times as long and belongs to the oversampler; the curve is
        // written into it in place.
        auto fast = oversampling.processSamplesUp (baseRate);
        const std::size_t fastLength = fast.getNumSamples();
        for (std::size_t c = 0; c < channels; ++c)
        {
            double* samples = fast.getChannelPointer (c);
            auto& carry = carried[c];
            // shifted holds the carried padding followed by all but the last padding samples of
            // this block. It is therefore fastLength long and delayed by padding fast samples, and
            // the tail held back goes into carry for the next block.
            shifted.assign (carry.begin(), carry.end());
            shifted.insert (shifted.end(), samples, samples + fastLength - padding);
            carry.assign (samples + fastLength - padding, samples + fastLength);
            for (std::size_t i = 0; i < fastLength; ++i)
                samples[i] = evaluateTable (table, shifted[i]);
        }
        // Downsampling writes into baseRate, which views the same buffer that was filled above.
        oversampling.processSamplesDown (baseRate);

        for (std::size_t c = 0; c < channels; ++c)
        {
            const double* samples = baseRate.getChannelPointer (c);
            for (std::size_t i = 0; i < length; ++i)
                if (start + i >= delay)
                    out[c][start + i - delay] = level * samples[i];
        }
    }
    // Every channel is exactly n samples long, the same as the input.
    return out;
}

std::string wavBytes (const ChannelSignals& channels, double sampleRate)
{
    const std::size_t n = channels.front().size();
    juce::MemoryBlock bytes;
    // Reserves room for the float samples plus a header, so the stream never has to grow the
    // block.
    bytes.ensureSize (n * channels.size() * sizeof (float) + 4096); // header included: no regrowth
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), sampleRate,
                                 (unsigned int) channels.size(), 32, {}, 0));
        if (writer == nullptr)
            throw cli::Failure ("cannot encode the clone as WAV");

        // In slices, so no float copy of the whole clone is needed besides the file's bytes.
        constexpr std::size_t slice = 65536;
        // One slice buffer is reused; on the last, shorter slice only the first count frames are
        // written.
        juce::AudioBuffer<float> buffer ((int) channels.size(), (int) slice);
        for (std::size_t start = 0; start < n; start += slice)
        {
            const auto count = std::min (slice, n - start);
            for (std::size_t c = 0; c < channels.size(); ++c)
                for (std::size_t i = 0; i < count; ++i)
                    buffer.setSample ((int) c, (int) i, (float) channels[c][start + i]);
            if (! writer->writeFromAudioSampleBuffer (buffer, 0, (int) count))
                throw cli::Failure ("cannot encode the clone as WAV");
        }
    } // the writer completes the header when it goes
    // Read after the writer's scope has closed, so the header is final.
    return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

//==================================================================================================
// The clone and the device's recording, paired channel for channel after the latency; both are
// taken apart as they are paired, since long recordings make them large.
CloneComparison compare (const ChannelSignals& input, ChannelSignals clone, ChannelSignals device, double latency,
                         double sampleRate)
{
    ChannelSignals alignedClone, alignedDevice;
    const std::size_t lastClone = clone.size() - 1;
    for (std::size_t c = 0; c < device.size(); ++c)
    {
        const auto& cloneChannel = clone[std::min (c, lastClone)];
        // The signed latency is split into two non-negative amounts: a positive value goes in the
        // fourth argument, a negative one, negated, in the fifth; the other stays 0.
        auto aligned = alignFrozenCapture (cloneChannel, device[c], cloneChannel.size(), std::max (latency, 0.0),
                                           std::max (-latency, 0.0));
        alignedClone.push_back (std::move (aligned.x));
        alignedDevice.push_back (std::move (aligned.y));
        // Each device channel is released as soon as it is aligned.
        device[c] = {};
        // A clone channel is released only when no later device channel pairs with it. For a mono
        // clone, lastClone is 0, so channel 0 is kept throughout and freed by clear().
        if (c < lastClone)
            clone[c] = {};
    }
    clone.clear();
    return compareCloneWithDevice (input, alignedClone, alignedDevice, sampleRate);
}

std::string decibels (double v, int decimals = 1)
{
    return juce::String (v, decimals).toStdString() + " dB";
}

std::string hertz (double v, int decimals)
{
    char text[32];
    // snprintf truncates to the 32-character buffer; the frequencies are printed with 0 or 1
    // decimals.
    std::snprintf (text, sizeof (text), "%.*f", decimals, v);
    return text;
}

std::string gainText (double gain)
{
    // A zero gain has no dB value (log10 of 0), so it is named instead.
    if (gain == 0.0)
        return "silent";
    // Negative gains are shown by magnitude and flagged: -0.5 gives 20 x log10(0.5) = -6.02 dB,
    // inverted.
    return decibels (20.0 * std::log10 (std::abs (gain)), 2) + (gain < 0.0 ? ", inverted" : "");
}

std::string reportJson (const ApplySettings& s, const juce::File& curve, double sampleRate, std::size_t channels,
                        std::size_t samples, double latency, const CloneComparison& r)
{
    // Objects are created with new and handed to juce::var, which holds them by reference count.
    auto* band = new juce::DynamicObject();
    band->setProperty ("fundamentalHz", r.fundamentalHz);
    band->setProperty ("lowHz", r.bandLowHz);
    band->setProperty ("highHz", r.bandHighHz);
    band->setProperty ("cloneGain", r.bandGain);
    band->setProperty ("errorToSignalDb", r.bandErrorToSignalDb);

    auto* root = new juce::DynamicObject();
    root->setProperty ("curve", curve.getFullPathName());
    root->setProperty ("input", s.input.getFullPathName());
    // Called only when --compare was given, so the device path exists.
    root->setProperty ("device", s.compare->getFullPathName());
    if (s.out)
        root->setProperty ("clone", s.out->getFullPathName());
    root->setProperty ("sampleRate", sampleRate);
    root->setProperty ("channels", (int) channels);
    root->setProperty ("samples", (juce::int64) samples);
    root->setProperty ("oversampling", s.oversampling);
    root->setProperty ("driveDb", s.driveDb);
    root->setProperty ("levelDb", s.levelDb);
    root->setProperty ("latencySamples", latency);
    // True only for --latency auto; a given or absent latency gives false.
    root->setProperty ("latencyFound", s.latency && s.latency->automatic);
    root->setProperty ("cloneGain", r.gain);
    root->setProperty ("errorToSignalDb", r.errorToSignalDb);
    root->setProperty ("firstHarmonicBand", juce::var (band));
    // The trailing newline ends the file's last line.
    return juce::JSON::toString (juce::var (root)).toStdString() + "\n";
}
} // namespace

int runApplyCommand (cli::Invocation& invocation)
{
    // With help asked for, the command returns 0 before any option is checked.
    if (cli::printHelpIfAsked (invocation, applyHelp))
        return 0;

    const cli::Options options (invocation.args,
                                { { "--preset" }, { "--csv" }, { "--input" }, { "--out" }, { "--drive" }, { "--level" },
                                  { "--oversample" }, { "--compare" }, { "--latency" }, { "--report" } });
    const ApplySettings s = parseSettings (options);

    const auto table = readCurve (s);
    const auto input = cli::readAudioFile (s.input);

    cli::AudioData device;
    if (s.compare)
    {
        device = cli::readAudioFile (*s.compare);
        // The recording must match the input exactly in length and rate; latency is handled by
        // alignment, not by a length difference.
        if (device.totalLength != input.totalLength)
            throw cli::Failure (fileName (s.input) + " and " + fileName (*s.compare) + " differ in length ("
                                + std::to_string (input.totalLength) + " and " + std::to_string (device.totalLength)
                                + " samples)");
        if (device.sampleRate != input.sampleRate)
            throw cli::Failure (fileName (s.input) + " and " + fileName (*s.compare) + " differ in sample rate ("
                                + juce::String (input.sampleRate).toStdString() + " and "
                                + juce::String (device.sampleRate).toStdString() + " Hz)");
        // A mono input may be compared with a recording of any channel count; otherwise the counts
        // must match.
        if (input.channels.size() != 1 && device.channels.size() != input.channels.size())
            throw cli::Failure (fileName (s.input) + " has " + std::to_string (input.channels.size()) + " channels and "
                                + fileName (*s.compare) + " " + std::to_string (device.channels.size())
                                + "; compare like with like, or play a mono input");
    }

    // Gains from dB with a floor of -1000 dB, which the -60 to 60 limit keeps out of reach.
    auto clone = renderClone (input.channels, table, juce::Decibels::decibelsToGain (s.driveDb, -1000.0),
                                    juce::Decibels::decibelsToGain (s.levelDb, -1000.0), s.oversampling);

    std::vector<std::pair<juce::File, std::string>> files;
    if (s.out)
        files.emplace_back (*s.out, wavBytes (clone, input.sampleRate));

    CloneComparison figures;
    double latency = 0.0;
    if (s.compare)
    {
        // Without --latency, the latency stays 0; auto correlates the first channel of the input
        // with the first channel of the recording.
        if (s.latency)
            latency = s.latency->automatic ? cli::findLatency (input.channels.front(), device.channels.front())
                                           : s.latency->samples;
        // The clone and device channels are moved so compare can free each channel once it is
        // paired.
        figures = compare (input.channels, std::move (clone), std::move (device.channels), latency, input.sampleRate);
        // An invalid comparison ends the run with the comparison's own error text.
        if (! figures.valid)
            throw cli::Failure ("cannot compare with " + fileName (*s.compare) + ": " + figures.error);
        if (s.report)
            files.emplace_back (*s.report, reportJson (s, s.preset ? *s.preset : *s.csv, input.sampleRate,
                                                       input.channels.size(), (std::size_t) input.totalLength, latency,
                                                       figures));
    }

    // Nothing has been written before this point, so any failure above leaves existing files
    // untouched.
    cli::writeFilesAtomically (files);

    auto& out = invocation.out;
    // The summary goes to the invocation's output stream; "channel" is singular only for one.
    out << "Clone:   " << fileName (s.input) << " through " << fileName (s.preset ? *s.preset : *s.csv) << "\n"
        << "         drive " << decibels (s.driveDb) << ", level " << decibels (s.levelDb) << ", " << s.oversampling
        << "x oversampling, " << juce::String (input.sampleRate).toStdString() << " Hz, " << input.channels.size()
        << (input.channels.size() == 1 ? " channel\n" : " channels\n");
    if (s.out)
        out << "Wrote:   " << fileName (*s.out) << "\n";
    if (s.compare)
    {
        // Without --latency, this prints 0 samples as given.
        out << "Latency: " << cli::formatSamples (latency) << " samples ("
            << (s.latency && s.latency->automatic ? "found" : "given") << ")\n"
            << "Compared with " << fileName (*s.compare) << " (clone gain " << gainText (figures.gain) << "):\n"
            << "  error-to-signal      " << decibels (figures.errorToSignalDb) << "\n"
            << "  first harmonic band  " << decibels (figures.bandErrorToSignalDb) << "  (" << hertz (figures.bandLowHz, 0)
            << " to " << hertz (figures.bandHighHz, 0) << " Hz around " << hertz (figures.fundamentalHz, 1) << " Hz)\n";
        if (s.report)
            out << "Report:  " << fileName (*s.report) << "\n";
    }
    return 0;
}
