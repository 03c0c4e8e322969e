// tarnwell-probe fit: fits a transfer function to recordings made elsewhere, exactly as the
// plug-in's freeze does (newest samples, latency alignment, Mean or ODR, smoothing).

#include "Subcommands.h"

#include "estimation/CaptureAlignment.h"
#include "estimation/EstimationGrid.h"
#include "estimation/TransferFunctionEstimator.h"
#include "presets/ArtistSettings.h"
#include "presets/PresetCodec.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ostream>

namespace
{
const char* const fitHelp = R"(usage: tarnwell-probe fit (--input FILE | --x FILE --y FILE) [options]

Fits the static transfer function y = f(x) of a device from a recording of its input (X)
and its output (Y), the way the plug-in does when its display is frozen, and prints the
table as 16384 CSV lines "x,y" (x from -1 to 1).

Input (WAV or AIFF, any bit depth):
  --input FILE        a stereo file: left = X (the device's input), right = Y (its output)
  --x FILE --y FILE   two mono files of equal length and sample rate

Options:
  --algorithm NAME    mean (default) or odr
  --smoothing N       1 to 100 (default 50); 1 to 3 leave the fit unsmoothed
  --length L          16k, 32k, 64k (default) or 128k: fit the newest L samples
  --latency-x S       delay X by S samples (fractional, 0 to 512, default 0)
  --latency-y S       delay Y by S samples (fractional, 0 to 512, default 0)
  --out FILE          write the finished table to FILE instead of standard output;
                      a name ending in .tfunc gets a preset for the waveshaper
  --raw-out FILE      also write the unsmoothed table to FILE (CSV, or a .tfunc preset)
  --artist NAME       the artist stored in a .tfunc preset (default: the name saved by
                      the plug-in's "Set Artist Name...")
  --help              show this text

Files are replaced only when the whole fit succeeded. Errors print one line on standard
error and exit with status 1 (2 for a bad command line).

Example:
  tarnwell-probe fit --input capture.wav --algorithm odr --latency-y 2.5 --out curve.csv
  tarnwell-probe fit --x dry.wav --y fuzz.wav --out "Fuzz.tfunc" --artist "Ada"
)";

struct FitSettings
{
    juce::File input, xFile, yFile;
    bool stereo = false;
    EstimationAlgorithm algorithm = EstimationAlgorithm::Mean;
    int smoothing = 50;
    std::size_t length = 65536;
    double latencyX = 0.0, latencyY = 0.0;
    std::optional<juce::File> out, rawOut;
    std::optional<juce::String> artist;
};

std::string lowerCase (std::string s)
{
    std::transform (s.begin(), s.end(), s.begin(), [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
    return s;
}

double parseLatency (const cli::Options& options, const std::string& name)
{
    const auto text = options.get (name);
    if (! text)
        return 0.0;
    // Hook: "auto" is reserved for measuring the latency from the recording itself.
    if (lowerCase (*text) == "auto")
        throw cli::usageError ("option " + name + ": automatic latency is not available yet; give the delay in samples");
    const double v = cli::parseNumber (name, *text);
    if (v < 0.0 || v > 512.0)
        throw cli::usageError ("option " + name + ": " + *text + " is outside 0 to 512 samples");
    return v;
}

juce::File outputFile (const std::string&, const std::string& path)
{
    return cli::fileArgument (path);
}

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

    if (const auto a = options.get ("--algorithm"))
    {
        const auto name = lowerCase (*a);
        if (name == "mean")
            s.algorithm = EstimationAlgorithm::Mean;
        else if (name == "odr")
            s.algorithm = EstimationAlgorithm::ODR;
        else
            throw cli::usageError ("option --algorithm: '" + *a + "' is neither mean nor odr");
    }

    if (const auto sm = options.get ("--smoothing"))
    {
        s.smoothing = cli::parseInteger ("--smoothing", *sm);
        if (s.smoothing < 1 || s.smoothing > 100)
            throw cli::usageError ("option --smoothing: " + *sm + " is outside 1 to 100");
    }

    if (const auto l = options.get ("--length"))
    {
        const auto v = lowerCase (*l);
        if (v == "16k" || v == "16384")
            s.length = 16384;
        else if (v == "32k" || v == "32768")
            s.length = 32768;
        else if (v == "64k" || v == "65536")
            s.length = 65536;
        else if (v == "128k" || v == "131072")
            s.length = 131072;
        else
            throw cli::usageError ("option --length: '" + *l + "' is not 16k, 32k, 64k or 128k");
    }

    s.latencyX = parseLatency (options, "--latency-x");
    s.latencyY = parseLatency (options, "--latency-y");
    if (options.has ("--latency"))
        throw cli::usageError ("option --latency: automatic latency is not available yet; use --latency-x and --latency-y");

    if (const auto o = options.get ("--out"))
        s.out = outputFile ("--out", *o);
    if (const auto r = options.get ("--raw-out"))
        s.rawOut = outputFile ("--raw-out", *r);
    if (s.out && s.rawOut && *s.out == *s.rawOut)
        throw cli::usageError ("--out and --raw-out name the same file");
    if (const auto a = options.get ("--artist"))
        s.artist = juce::String::fromUTF8 (a->c_str());
    return s;
}

std::string fileName (const juce::File& f)
{
    return f.getFullPathName().toStdString();
}

bool silent (const std::vector<double>& v)
{
    return std::all_of (v.begin(), v.end(), [] (double s) { return s == 0.0 || ! std::isfinite (s); });
}

std::string tableCsv (const std::vector<double>& table)
{
    std::string text;
    text.reserve (table.size() * 48);
    char line[96];
    for (std::size_t k = 0; k < table.size(); ++k)
    {
        const int n = std::snprintf (line, sizeof (line), "%.17g,%.17g\n", estimation::gridX (static_cast<int> (k)), table[k]);
        text.append (line, static_cast<std::size_t> (n));
    }
    return text;
}
} // namespace

int runFitCommand (cli::Invocation& invocation)
{
    for (const auto& a : invocation.args)
    {
        if (a == "--help" || a == "-h")
        {
            invocation.out << fitHelp;
            return 0;
        }
    }

    const cli::Options options (invocation.args,
                                { { "--input" }, { "--x" }, { "--y" }, { "--algorithm" }, { "--smoothing" }, { "--length" },
                                  { "--latency-x" }, { "--latency-y" }, { "--latency" }, { "--out" }, { "--raw-out" },
                                  { "--artist" } });
    const FitSettings s = parseSettings (options);

    // Only the newest samples take part, so only they are read.
    const auto newest = static_cast<juce::int64> (s.length);
    std::vector<double> x, y;
    std::string xName, yName;
    if (s.stereo)
    {
        auto audio = cli::readAudioFile (s.input, newest);
        if (audio.channels.size() == 1)
            throw cli::Failure (fileName (s.input) + " is mono; --input needs a stereo file (left = X, right = Y), or use --x and --y");
        if (audio.channels.size() != 2)
            throw cli::Failure (fileName (s.input) + " has " + std::to_string (audio.channels.size()) + " channels; --input needs a stereo file");
        x = std::move (audio.channels[0]);
        y = std::move (audio.channels[1]);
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
        if (xa.totalLength != ya.totalLength)
            throw cli::Failure ("X and Y differ in length (" + std::to_string (xa.totalLength) + " and " + std::to_string (ya.totalLength) + " samples)");
        if (xa.sampleRate != ya.sampleRate)
            throw cli::Failure ("X and Y differ in sample rate (" + juce::String (xa.sampleRate).toStdString() + " and "
                                + juce::String (ya.sampleRate).toStdString() + " Hz)");
        x = std::move (xa.channels[0]);
        y = std::move (ya.channels[0]);
        xName = fileName (s.xFile);
        yName = fileName (s.yFile);
    }

    const auto aligned = alignFrozenCapture (x, y, s.length, s.latencyX, s.latencyY);
    if (aligned.x.empty())
        throw cli::Failure ("the recording (" + std::to_string (x.size()) + " samples) is too short for the latency compensation");
    if (silent (aligned.x))
        throw cli::Failure ("no signal on X: the samples used from " + xName + " are all silent");
    if (silent (aligned.y))
        throw cli::Failure ("no signal on Y: the samples used from " + yName + " are all silent");

    const auto estimate = estimateTransferFunction (aligned.x, aligned.y, s.smoothing, s.algorithm);
    if (! estimate.valid)
        throw cli::Failure ("no transfer function could be fitted to this recording");

    // A ".tfunc" target gets a preset, with the artist of --artist or of the artist settings.
    auto render = [&s] (const juce::File& target, const std::vector<double>& table)
    {
        if (! target.hasFileExtension ("tfunc"))
            return tableCsv (table);
        const auto preset = encodePreset (table, s.artist ? *s.artist : getArtistName());
        if (! preset.ok)
            throw cli::Failure (preset.error.toStdString());
        return std::string (static_cast<const char*> (preset.data.getData()), preset.data.getSize());
    };

    std::vector<std::pair<juce::File, std::string>> files;
    if (s.out)
        files.emplace_back (*s.out, render (*s.out, estimate.table));
    if (s.rawOut)
        files.emplace_back (*s.rawOut, render (*s.rawOut, estimate.rawTable));
    cli::writeFilesAtomically (files);

    if (! s.out)
    {
        invocation.out << tableCsv (estimate.table);
        invocation.out.flush();
        if (! invocation.out)
            throw cli::Failure ("cannot write to standard output");
    }
    return 0;
}
