// tarnwell-probe fit: fits a transfer function to recordings made elsewhere, exactly as the
// plug-in's freeze does (newest samples, latency alignment, Mean or ODR, smoothing).

#include "Subcommands.h"

#include "FitPipeline.h"
#include "ReportOutput.h"

#include <algorithm>
#include <ostream>

namespace
{
// Printed by printHelpIfAsked. It documents the options accepted by runFitCommand's Options and
// the split between standard output and standard error that the code below keeps.
const char* const fitHelp = R"help(usage: tarnwell-probe fit (--input FILE | --x FILE --y FILE) [options]

Fits the static transfer function y = f(x) of a device from a recording of its input (X)
and its output (Y), the way the plug-in does when its display is frozen, and prints the
table as 16384 CSV lines "x,y" (x from -1 to 1). A report on the measurement follows (the
verdict good, check or poor with its reason, fit error, memory, lag, input levels and peak
levels), on standard error when the table goes to standard output.

Input (WAV or AIFF, any bit depth):
  --input FILE        a stereo file: left = X (the device's input), right = Y (its output)
  --x FILE --y FILE   two mono files of equal length and sample rate

Options:
  --algorithm NAME    mean (default) or odr
  --smoothing N       1 to 100 (default 50); 1 to 3 leave the fit unsmoothed
  --length L          16k, 32k, 64k (default) or 128k: fit the newest L samples
  --latency-x S       delay X by S samples (fractional, 0 to 512, default 0)
  --latency-y S       delay Y by S samples (fractional, 0 to 512, default 0)
  --latency auto|S    instead of the two above: Y lags X by S samples (fractional,
                      -512 to 512; negative when X lags Y), or "auto" to find that
                      delay from the recording (printed as "Latency: S samples (found)",
                      on standard error when the table goes to standard output)
  --out FILE          write the finished table to FILE instead of standard output;
                      a name ending in .tfunc gets a preset for the waveshaper
  --raw-out FILE      also write the unsmoothed table to FILE (CSV, or a .tfunc preset)
  --png FILE          also draw the fitted curve as the plug-in shows it, with the
                      report's verdict (PNG, 720 x 804)
  --report FILE       also write the report as JSON (its keys are listed in the README)
  --artist NAME       the artist stored in a .tfunc preset (default: the name saved by
                      the plug-in's "Set Artist Name...")
  --help              show this text

"auto" correlates X with Y, ignoring polarity. With a periodic test tone it finds the
delay only to within half a period (24 samples for 997 Hz at 48 kHz); record noise or a
sweep for devices with more latency than that.

Files are replaced only when the whole fit succeeded. Errors print one line on standard
error and exit with status 1 (2 for a bad command line).

Example:
  tarnwell-probe fit --input capture.wav --algorithm odr --latency-y 2.5 --out curve.csv
  tarnwell-probe fit --input capture.wav --latency auto --out curve.csv --png curve.png
  tarnwell-probe fit --x dry.wav --y fuzz.wav --out "Fuzz.tfunc" --artist "Ada"
)help";

// Holds everything parsed from the command line: either one stereo input or xFile and yFile, the
// fit choices, two non-negative latencies (or latencyAuto, to find them from the audio) and the
// output files.
struct FitSettings
{
    juce::File input, xFile, yFile;
    bool stereo = false;
    cli::FitChoices choices;
    double latencyX = 0.0, latencyY = 0.0;
    bool latencyAuto = false;
    cli::FitOutputs outputs;
};

// An absent option gives 0. "auto" is refused with a hint, because only --latency accepts it. Any
// other value must lie between 0 and 512 samples, fractions allowed.
double parseLatency (const cli::Options& options, const std::string& name)
{
    const auto text = options.get (name);
    if (! text)
        return 0.0;
    if (cli::lowerCase (*text) == "auto")
        throw cli::usageError ("option " + name + ": give the delay in samples, or use --latency auto");
    const double v = cli::parseNumber (name, *text);
    if (v < 0.0 || v > 512.0)
        throw cli::usageError ("option " + name + ": " + *text + " is outside 0 to 512 samples");
    return v;
}

// The choice of sources is checked before any other option. For example, "--x a.wav" alone fails
// with "--x needs --y", and "--input s.wav --y b.wav" fails with "not both".
FitSettings parseSettings (const cli::Options& options)
{
    FitSettings s;

    const bool hasInput = options.has ("--input");
    const bool hasX = options.has ("--x"), hasY = options.has ("--y");
    if (hasInput && (hasX || hasY))
        throw cli::usageError ("give either --input or --x and --y, not both");
    if (! hasInput && ! hasX && ! hasY)
        throw cli::usageError ("no recording given: use --input FILE or --x FILE --y FILE (see --help)");
    if (! hasInput && (hasX != hasY))
        throw cli::usageError (hasX ? "--x needs --y (the device's output)" : "--y needs --x (the device's input)");

    if (hasInput)
    {
        s.stereo = true;
        s.input = cli::fileArgument (*options.get ("--input"));
    }
    else
    {
        s.xFile = cli::fileArgument (*options.get ("--x"));
        s.yFile = cli::fileArgument (*options.get ("--y"));
    }

    s.choices = cli::parseFitChoices (options);

    s.latencyX = parseLatency (options, "--latency-x");
    s.latencyY = parseLatency (options, "--latency-y");
    // The signed --latency becomes two non-negative delays: 2.5 gives latencyX 2.5 and latencyY 0,
    // while -2.5 gives latencyX 0 and latencyY 2.5. For "auto", samples is 0, so both stay 0 until
    // findLatency runs on the audio.
    if (const auto latency = cli::parseLatencyOption (options, -512.0, 512.0))
    {
        if (options.has ("--latency-x") || options.has ("--latency-y"))
            throw cli::usageError ("give either --latency or --latency-x and --latency-y, not both");
        s.latencyAuto = latency->automatic;
        s.latencyX = std::max (latency->samples, 0.0);
        s.latencyY = std::max (-latency->samples, 0.0);
    }

    s.outputs = cli::parseFitOutputs (options);
    return s;
}

// Returns the full path as a std::string for error messages.
std::string fileName (const juce::File& f)
{
    return f.getFullPathName().toStdString();
}
} // namespace

// Parses the options and reads the newest capture-length samples. It then resolves the latency,
// fits and writes through fitAndWrite, and prints the report and, without --out, the table.
int runFitCommand (cli::Invocation& invocation)
{
    if (cli::printHelpIfAsked (invocation, fitHelp))
        return 0;

    // Every option listed here takes a value; --help was handled above, before parsing.
    const cli::Options options (invocation.args,
                                { { "--input" }, { "--x" }, { "--y" }, { "--algorithm" }, { "--smoothing" }, { "--length" },
                                  { "--latency-x" }, { "--latency-y" }, { "--latency" }, { "--out" }, { "--raw-out" },
                                  { "--png" }, { "--report" }, { "--artist" } });
    const FitSettings s = parseSettings (options);

    // Only the newest samples take part, so only they are read.
    const auto newest = static_cast<juce::int64> (s.choices.length);
    std::vector<double> x, y;
    std::string xName, yName;
    double sampleRate = 0.0;
    if (s.stereo)
    {
        auto audio = cli::readAudioFile (s.input, newest);
        // A mono file gets its own message pointing to --x and --y. Any channel count other than
        // two fails with a general message.
        if (audio.channels.size() == 1)
            throw cli::Failure (fileName (s.input) + " is mono; --input needs a stereo file (left = X, right = Y), or use --x and --y");
        if (audio.channels.size() != 2)
            throw cli::Failure (fileName (s.input) + " has " + std::to_string (audio.channels.size()) + " channels; --input needs a stereo file");
        x = std::move (audio.channels[0]);
        y = std::move (audio.channels[1]);
        sampleRate = audio.sampleRate;
        xName = fileName (s.input) + " (left)";
        yName = fileName (s.input) + " (right)";
    }
    else
    {
        auto xa = cli::readAudioFile (s.xFile, newest);
        auto ya = cli::readAudioFile (s.yFile, newest);
        if (xa.channels.size() != 1)
            throw cli::Failure (fileName (s.xFile) + " has " + std::to_string (xa.channels.size()) + " channels; --x needs a mono file");
        if (ya.channels.size() != 1)
            throw cli::Failure (fileName (s.yFile) + " has " + std::to_string (ya.channels.size()) + " channels; --y needs a mono file");
        // Lengths and sample rates must match so that sample i of X and sample i of Y are the same
        // instant.
        if (xa.totalLength != ya.totalLength)
            throw cli::Failure ("X and Y differ in length (" + std::to_string (xa.totalLength) + " and " + std::to_string (ya.totalLength) + " samples)");
        if (xa.sampleRate != ya.sampleRate)
            throw cli::Failure ("X and Y differ in sample rate (" + juce::String (xa.sampleRate).toStdString() + " and "
                                + juce::String (ya.sampleRate).toStdString() + " Hz)");
        x = std::move (xa.channels[0]);
        y = std::move (ya.channels[0]);
        sampleRate = xa.sampleRate;
        xName = fileName (s.xFile);
        yName = fileName (s.yFile);
    }

    // Y lagging X is compensated by delaying X, and the other way round.
    double latencyX = s.latencyX, latencyY = s.latencyY;
    // findLatency returns a signed delay that is split like --latency: a delay of 3 gives latencyX
    // 3 and latencyY 0. It throws on unusable signals before any file is written.
    if (s.latencyAuto)
    {
        const double delay = cli::findLatency (x, y);
        latencyX = std::max (delay, 0.0);
        latencyY = std::max (-delay, 0.0);
    }

    cli::FitSource source;
    // The stereo file's name, or the X and Y file names joined, becomes the picture's title.
    source.title = s.stereo ? s.input.getFileName() : s.xFile.getFileName() + juce::String::fromUTF8 (" \xe2\x86\x92 ") + s.yFile.getFileName();
    source.xName = xName;
    source.yName = yName;
    source.sampleRate = sampleRate;
    // The note shows the net delay latencyX - latencyY, and only when that delay is not zero.
    if (latencyX != latencyY)
        source.notes = "latency " + juce::String (cli::formatSamples (latencyX - latencyY)) + " samples";

    // fitAndWrite throws on any failure before writing anything, so the lines below run only for a
    // fit that succeeded.
    const auto estimate = cli::fitAndWrite (x, y, s.choices.length, latencyX, latencyY, s.choices, s.outputs, source);

    // Reported only for a fit that succeeded; on standard error when the table goes to
    // standard output, so that stays clean CSV.
    auto& report = s.outputs.table ? invocation.out : invocation.err;
    // The found latency is printed with the same sign as --latency takes, so the value can be
    // given back as --latency S.
    if (s.latencyAuto)
        report << "Latency: " << cli::formatSamples (latencyX - latencyY) << " samples (found)\n";
    report << cli::reportText (estimate.report);

    // Without --out, the table itself goes to standard output. The flush and the stream check turn
    // a failed write into a Failure instead of a silent exit with status 0.
    if (! s.outputs.table)
    {
        invocation.out << cli::tableCsv (estimate.table);
        invocation.out.flush();
        if (! invocation.out)
            throw cli::Failure ("cannot write to standard output");
    }
    return 0;
}
