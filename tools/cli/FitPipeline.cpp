/*
 * Shared helpers for the command-line fitting tools. They parse the algorithm, smoothing, length,
 * latency and output options into FitChoices, LatencyOption and FitOutputs, find a latency by
 * correlation, and convert tables to and from "x,y" CSV. fitAndWrite runs the whole fit: it aligns
 * the capture with latency compensation, rejects an empty or silent signal, estimates the transfer
 * function, and then renders every requested output into memory. Only after that does it hand the
 * outputs to writeFilesAtomically in one call, so any earlier throw writes no file.
 */
#include "FitPipeline.h"

#include "CurvePicture.h"
#include "ReportOutput.h"

#include "estimation/CaptureAlignment.h"
#include "estimation/EstimationGrid.h"
#include "estimation/LatencyEstimator.h"
#include "presets/ArtistSettings.h"
#include "presets/PresetCodec.h"
#include "processor/ParameterIds.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace cli
{
namespace
{
// True when every sample is zero or non-finite, so a signal of only NaN or infinity counts as
// silent, just as true silence does. An empty vector also counts as silent.
bool silent (const std::vector<double>& v)
{
    return std::all_of (v.begin(), v.end(), [] (double s) { return s == 0.0 || ! std::isfinite (s); });
}

// Gives the name shown in the picture's notes. Any algorithm other than ODR is shown as Mean.
const char* algorithmName (EstimationAlgorithm a)
{
    return a == EstimationAlgorithm::ODR ? "ODR" : "Mean";
}

// Below this the signals share too little for a delay to mean anything.
constexpr double weakestUsableCorrelation = 0.1;
} // namespace

// Each character goes through unsigned char because std::tolower is undefined for negative values
// other than EOF, and a plain char can hold negative values for non-ASCII bytes.
std::string lowerCase (std::string s)
{
    std::transform (s.begin(), s.end(), s.begin(), [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
    return s;
}

// Starts from FitChoices' defaults and overrides only the options given. Names are compared in
// lower case, so "ODR" and "odr" both select ODR.
FitChoices parseFitChoices (const Options& options)
{
    FitChoices c;
    if (const auto a = options.get ("--algorithm"))
    {
        const auto name = lowerCase (*a);
        if (name == "mean")
            c.algorithm = EstimationAlgorithm::Mean;
        else if (name == "odr")
            c.algorithm = EstimationAlgorithm::ODR;
        else
            throw usageError ("option --algorithm: '" + *a + "' is neither mean nor odr");
    }

    if (const auto sm = options.get ("--smoothing"))
    {
        // parseInteger rejects anything that is not a whole number. The range that follows is the
        // one --help gives.
        c.smoothing = parseInteger ("--smoothing", *sm);
        if (c.smoothing < 1 || c.smoothing > 100)
            throw usageError ("option --smoothing: " + *sm + " is outside 1 to 100");
    }

    if (const auto l = options.get ("--length"))
    {
        // The plug-in's capture lengths, by label or by sample count.
        const auto& lengths = ParameterChoices::captureLengths;
        const auto v = lowerCase (*l);
        // A choice matches either by its label in lower case or by its exact sample count written
        // as decimal digits.
        const auto found = std::find_if (lengths.begin(), lengths.end(), [&v] (const auto& choice)
        {
            return v == lowerCase (choice.label) || v == std::to_string (choice.samples);
        });
        if (found == lengths.end())
        {
            // Builds the list of labels for the error message. With labels A, B, C and D it reads
            // "A, B, C or D".
            std::string names;
            for (size_t i = 0; i < lengths.size(); ++i)
                names += std::string (i == 0 ? "" : i + 1 == lengths.size() ? " or " : ", ") + lengths[i].label;
            throw usageError ("option --length: '" + *l + "' is not " + names);
        }
        c.length = (std::size_t) found->samples;
    }
    return c;
}

// Returns nothing when --latency is absent. For "auto" in any case it returns {automatic, 0};
// otherwise it returns the value checked against the caller's range, which is -512 to 512 for fit.
std::optional<LatencyOption> parseLatencyOption (const Options& options, double lowest, double highest)
{
    const auto text = options.get ("--latency");
    if (! text)
        return std::nullopt;
    if (lowerCase (*text) == "auto")
        return LatencyOption { true, 0.0 };
    const double v = parseNumber ("--latency", *text);
    if (v < lowest || v > highest)
        throw usageError ("option --latency: " + *text + " is outside " + formatSamples (lowest) + " to "
                          + formatSamples (highest) + " samples");
    return LatencyOption { false, v };
}

// An invalid estimate, or one whose correlation is under 0.1, throws. The caller therefore never
// fits with a delay the signals do not support.
double findLatency (const std::vector<double>& x, const std::vector<double>& y, int maxLag)
{
    const auto found = estimateLatency (x, y, maxLag);
    if (! found.valid)
        throw Failure ("cannot find the latency: the signals are too short, silent or not finite");
    if (found.correlation < weakestUsableCorrelation)
        throw Failure ("cannot find the latency: X and Y hardly correlate (" + juce::String (found.correlation, 3).toStdString()
                       + "); give it in samples");
    return found.delay;
}

std::string formatSamples (double samples)
{
    // Three decimals at most (the estimate is finer than any use of it).
    return reportNumber (samples, 3);
}

// Each file option is resolved and compared with every option taken before it, in the order of the
// take calls. For example, "--out a.csv --png a.csv" fails with "--out and --png name the same
// file".
FitOutputs parseFitOutputs (const Options& options)
{
    FitOutputs o;
    std::vector<std::pair<std::string, juce::File>> named;
    auto take = [&] (const char* name, std::optional<juce::File>& target)
    {
        if (const auto path = options.get (name))
        {
            target = fileArgument (*path);
            for (const auto& [other, file] : named)
                if (file == *target)
                    throw usageError (other + " and " + name + " name the same file");
            named.emplace_back (name, *target);
        }
    };
    take ("--out", o.table);
    take ("--raw-out", o.rawTable);
    take ("--csv", o.csv);
    take ("--png", o.picture);
    take ("--report", o.report);
    // The --artist value is kept as UTF-8. Without it, o.artist stays empty and a preset falls
    // back to getArtistName().
    if (const auto a = options.get ("--artist"))
        o.artist = juce::String::fromUTF8 (a->c_str());
    return o;
}

// Writes one "x,y" line per table entry, with x from gridX. %.17g gives enough digits for every
// double to read back exactly; the 48 bytes per line is only a size reservation.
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

// Blank lines are skipped but still counted in the line numbers of error messages. Every other
// line must be "x,y" with x on the next grid point, and exactly tableSize rows must be found.
std::vector<double> readTableCsv (const juce::File& file)
{
    const std::string name = file.getFullPathName().toStdString();
    if (! file.existsAsFile())
        throw Failure (name + ": no such file");
    // A table is about 700 kB as text; anything far larger is not one.
    if (file.getSize() > 16 * 1024 * 1024)
        throw Failure (name + ": not a table (too large)");

    const auto lines = juce::StringArray::fromLines (file.loadFileAsString());
    std::vector<double> table;
    table.reserve ((std::size_t) estimation::tableSize);
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].trim();
        if (line.isEmpty())
            continue;
        const std::string where = name + " line " + std::to_string (i + 1);
        const auto k = (int) table.size();
        // An extra row fails as soon as it appears, rather than after the whole file has been
        // read.
        if (k == estimation::tableSize)
            throw Failure (where + ": more than " + std::to_string (estimation::tableSize) + " rows");

        const auto comma = line.indexOfChar (',');
        double x = 0.0, y = 0.0;
        // Any parse failure, including a missing comma, is replaced by one message that names the
        // line.
        try
        {
            if (comma < 0)
                throw Failure ("no comma");
            x = parseNumber ("x", line.substring (0, comma).trim().toStdString());
            y = parseNumber ("y", line.substring (comma + 1).trim().toStdString());
        }
        catch (const Failure&)
        {
            throw Failure (where + ": not \"x,y\" with two finite numbers");
        }
        // Nine significant digits (inspect --csv) still place every row on its grid point.
        if (std::abs (x - estimation::gridX (k)) > 0.25 * estimation::gridSpacing)
            throw Failure (where + ": x = " + line.substring (0, comma).toStdString() + " is not grid point "
                           + std::to_string (k) + " of " + std::to_string (estimation::tableSize) + " from -1 to 1");
        table.push_back (y);
    }
    // A table with too few rows is detected only here, at the end.
    if ((int) table.size() != estimation::tableSize)
        throw Failure (name + ": " + std::to_string (table.size()) + " rows; a table has "
                       + std::to_string (estimation::tableSize));
    return table;
}

TransferFunctionEstimate fitAndWrite (const std::vector<double>& x, const std::vector<double>& y,
                                      std::size_t captureLength, double latencyX, double latencyY,
                                      const FitChoices& choices, const FitOutputs& outputs, const FitSource& source)
{
    // alignFrozenCapture applies the capture length and both delays. An empty x means the
    // recording could not cover the latency compensation.
    const auto aligned = alignFrozenCapture (x, y, captureLength, latencyX, latencyY);
    if (aligned.x.empty())
        throw Failure ("the recording (" + std::to_string (x.size()) + " samples) is too short for the latency compensation");
    // Silence is checked on the aligned samples, which are the ones the fit actually uses, and the
    // message names the source they came from.
    if (silent (aligned.x))
        throw Failure ("no signal on X: the samples used from " + source.xName + " are all silent");
    if (silent (aligned.y))
        throw Failure ("no signal on Y: the samples used from " + source.yName + " are all silent");

    MeasurementContext context;
    context.sampleRate = source.sampleRate;
    context.latencyX = latencyX;
    context.latencyY = latencyY;
    // The context carries the sample rate and both latencies into the estimate along with the
    // aligned samples and the user's choices.
    auto estimate = estimateTransferFunction (aligned.x, aligned.y, choices.smoothing, choices.algorithm, context);
    if (! estimate.valid)
        throw Failure ("no transfer function could be fitted to this recording");

    // A ".tfunc" target gets a preset, with the artist of --artist or of the artist settings.
    auto render = [&outputs] (const juce::File& target, const std::vector<double>& table)
    {
        if (! target.hasFileExtension ("tfunc"))
            return tableCsv (table);
        const auto preset = encodePreset (table, outputs.artist ? *outputs.artist : getArtistName());
        if (! preset.ok)
            throw Failure (preset.error.toStdString());
        return std::string (static_cast<const char*> (preset.data.getData()), preset.data.getSize());
    };

    // All outputs are rendered into this list before any is written. An error while rendering one
    // of them therefore means this call writes no file at all.
    std::vector<std::pair<juce::File, std::string>> files;
    if (outputs.table)
        files.emplace_back (*outputs.table, render (*outputs.table, estimate.table));
    if (outputs.rawTable)
        files.emplace_back (*outputs.rawTable, render (*outputs.rawTable, estimate.rawTable));
    // The --csv output is always CSV of the smoothed table, whatever its extension.
    if (outputs.csv)
        files.emplace_back (*outputs.csv, tableCsv (estimate.table));
    if (outputs.picture)
    {
        // The notes are the caller's note, then a separator if that note was not empty, then the
        // algorithm, smoothing and pair count, for example "Mean, smoothing 50, 12000 sample
        // pairs".
        juce::String notes = source.notes;
        if (notes.isNotEmpty())
            notes << juce::String::fromUTF8 ("  \xc2\xb7  ");
        notes << algorithmName (choices.algorithm) << ", smoothing " << choices.smoothing << ", "
              << (int) aligned.x.size() << " sample pairs";
        files.emplace_back (*outputs.picture, renderCurvePicture (estimate.table, source.title, notes, estimate.report));
    }
    if (outputs.report)
        files.emplace_back (*outputs.report, reportJson (estimate.report));
    // Every collected file is handed over in this single call.
    writeFilesAtomically (files);
    return estimate;
}
} // namespace cli
