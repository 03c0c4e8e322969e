#pragma once

// The part of a measurement that fit and measure share: the fit's options, latency
// alignment (given or found), the estimate, and the outputs written all-or-nothing.

#include "CliSupport.h"

#include "estimation/TransferFunctionEstimator.h"

#include <optional>
#include <string>
#include <vector>

namespace cli
{
// How the table is fitted, as the plug-in's "Algorithm", "Smoothing" and "Length".
struct FitChoices
{
    EstimationAlgorithm algorithm = EstimationAlgorithm::Mean;
    int smoothing = 50;
    std::size_t length = 65536;
};

// --algorithm mean|odr, --smoothing 1..100, --length 16k|32k|64k|128k.
FitChoices parseFitChoices (const Options& options);

// --latency auto|S: the delay of Y relative to X, found from the signals or given in samples.
struct LatencyOption
{
    bool automatic = false;
    double samples = 0.0;
};

// Reads --latency when given; a number must lie within [lowest, highest].
std::optional<LatencyOption> parseLatencyOption (const Options& options, double lowest, double highest);

// The delay of y relative to x (fractional, negative when x lags y, polarity-blind), or a
// Failure when the signals give none.
double findLatency (const std::vector<double>& x, const std::vector<double>& y, int maxLag = 1024);

// A sample count for people: "5", "2.5", "-0.125".
std::string formatSamples (double samples);

// Where the finished fit goes; every file is optional.
struct FitOutputs
{
    std::optional<juce::File> table;    // CSV, or a preset when the name ends in ".tfunc"
    std::optional<juce::File> rawTable; // the unsmoothed table, likewise
    std::optional<juce::File> csv;      // the table as CSV whatever the name
    std::optional<juce::File> picture;  // PNG of the fitted curve
    std::optional<juce::File> report;   // the measurement report as JSON
    std::optional<juce::String> artist; // for presets; default: the name the plug-in stored

    bool any() const { return table || rawTable || csv || picture || report; }
};

// --out, --raw-out, --csv, --png, --report and --artist, as far as the command defines them. Two
// outputs naming the same file are a usage error.
FitOutputs parseFitOutputs (const Options& options);

// What was measured, for error messages and the picture.
struct FitSource
{
    juce::String title;      // the picture's title (file or plug-in name)
    juce::String notes;      // the picture's second line, before the fit's own settings
    std::string xName, yName; // "capture.wav (left)", "the plug-in's output", ...
    double sampleRate = 0.0;  // Hz, for the report's advice on test tones
};

// Takes the newest captureLength pairs, delays X and Y by their latencies (as the plug-in's
// "X Lag" and "Y Lag"), fits them like the plug-in's freeze, with its measurement report, and
// writes every output. Any failure throws before a file is touched.
TransferFunctionEstimate fitAndWrite (const std::vector<double>& x, const std::vector<double>& y,
                                      std::size_t captureLength, double latencyX, double latencyY,
                                      const FitChoices& choices, const FitOutputs& outputs, const FitSource& source);

// 16384 lines "x,y" at full precision.
std::string tableCsv (const std::vector<double>& table);

// Reads what tableCsv (or inspect --csv) wrote: 16384 lines "x,y", x on the grid, y finite.
// Anything else is a Failure naming the file and the line.
std::vector<double> readTableCsv (const juce::File& file);

std::string lowerCase (std::string text);
} // namespace cli
