#pragma once

#include <string>
#include <vector>

// How far a fitted static curve can be trusted: figures computed from the capture the curve
// was fitted to, and a verdict with the one reason that matters most. Pure and re-entrant;
// it runs on the fit's thread, right after the fit.

// What the caller knows about the capture beyond its samples.
struct MeasurementContext
{
    double sampleRate = 0.0;               // Hz; 0 when unknown (advice then speaks of periods only)
    double latencyX = 0.0, latencyY = 0.0; // the "X Lag" and "Y Lag" the capture was aligned with
    bool report = true;                    // false: fit only, no report
};

enum class Verdict
{
    good,
    check,
    poor
};

// One thing worth telling about a measurement, in words a musician reads.
struct ReportFinding
{
    enum class Kind
    {
        inputClipped,
        lowInput,
        lag,
        memory,
        fewLevels,
        outputClipped,
        fitError
    };

    Kind kind = Kind::fitError;
    Verdict severity = Verdict::check;
    std::string text;
};

// The raw levels of a capture, before the fit normalises it.
struct SignalLevels
{
    double peakX = 0.0, peakY = 0.0;         // largest magnitudes
    int clippedRunsX = 0, clippedRunsY = 0;  // stretches of 3 or more equal samples at full scale
};

struct MeasurementReport
{
    bool valid = false;

    // Error-to-signal ratio of the static curve: sum((y' - f(x'))²) / sum(y'²) in dB, with f
    // the raw table interpolated linearly.
    double fitErrorDb = 0.0;

    // Loop width: the residual averaged per region of x, rising and falling x apart; the
    // largest gap between the two, on the table's scale (1 = the output's peak), and where.
    double memory = 0.0;
    double memoryAtX = 0.0;

    // Residual lag of Y against X in the aligned capture (positive: Y late), and the "X Lag"
    // and "Y Lag" settings that cancel it (one of them changed). memoryLagCancelled: the loop
    // width left once the lag is compensated; lagExplainsLoop when that is too small to matter,
    // so the lag, not the device, made the loop.
    bool lagFound = false;
    double lag = 0.0;
    double cancelLatencyX = 0.0, cancelLatencyY = 0.0;
    double memoryLagCancelled = 0.0;
    bool lagExplainsLoop = false;

    // Distinct table entries (of 16384) the input visits; the period after which X repeats
    // exactly (0: none found), the tone's frequency and a better one (Hz; 0 when unknown).
    int inputLevels = 0;
    int period = 0;
    double toneFrequency = 0.0;
    double suggestedFrequency = 0.0;

    // Raw peaks in dBFS and clipping, before normalisation; lowInput when X peaks too low.
    double peakXDb = 0.0, peakYDb = 0.0;
    int clippedRunsX = 0, clippedRunsY = 0;
    bool lowInput = false;

    // Most important first; the verdict is the first finding's severity (good without any).
    std::vector<ReportFinding> findings;
    Verdict verdict = Verdict::good;
    std::string reason;
};

// Peaks and full-scale runs of the raw (aligned, not normalised) capture, pair by pair, so
// that the pass that screens the pairs can measure them too. Non-finite samples are ignored.
class LevelMeter
{
public:
    void add (double xSample, double ySample) noexcept
    {
        x.add (xSample);
        y.add (ySample);
    }

    SignalLevels result() const noexcept;

private:
    struct Channel
    {
        void add (double sample) noexcept;
        double peak = 0.0, runValue = 0.0;
        int runLength = 0, runs = 0;
    };
    Channel x, y;
};

SignalLevels measureLevels (const std::vector<double>& x, const std::vector<double>& y);

// x and y are the normalised capture the fit used (x', y', peak 1), rawTable the fit's
// unsmoothed table on the grid. Invalid (all zero) when the inputs do not fit together.
MeasurementReport computeMeasurementReport (const std::vector<double>& x,
                                            const std::vector<double>& y,
                                            const std::vector<double>& rawTable,
                                            const SignalLevels& levels,
                                            const MeasurementContext& context);

// A figure as the report writes it: at most `decimals` decimals, no trailing zeros ("2.5",
// "3", "-0.125").
std::string reportNumber (double value, int decimals);

// "good", "check", "poor".
const char* verdictName (Verdict verdict);

// "inputClipped", "lowInput", "lag", "memory", "fewLevels", "outputClipped", "fitError".
const char* findingKindName (ReportFinding::Kind kind);

// The figures as a few lines with units, for a terminal or a tooltip.
std::vector<std::string> reportFigureLines (const MeasurementReport& report);

// The one setting that cancels the residual lag: "X Lag" (x) or "Y Lag" and its new value, for
// a report made from a capture aligned with the context's lags.
struct LagSetting
{
    bool x = true;
    double value = 0.0;
};
LagSetting cancellingLagSetting (const MeasurementReport& report, const MeasurementContext& context);

// "Poor. The output arrives 2.5 samples late: set X Lag to 2.5." The verdict and its reason.
std::string verdictLine (const MeasurementReport& report);

namespace estimation
{
// The thresholds behind the verdict (the README gives the measurements behind each).
namespace reportThresholds
{
    inline constexpr double fitErrorCheckDb = -30.0;
    inline constexpr double fitErrorPoorDb = -15.0;
    inline constexpr double memoryCheck = 0.08;
    inline constexpr double memoryPoor = 0.3;
    inline constexpr double lagSmallest = 0.1;       // samples
    inline constexpr int fewLevelsCheck = 100;
    inline constexpr int fewLevelsPoor = 50;
    inline constexpr double lowInputCheckDb = -30.0;
    inline constexpr double lowInputPoorDb = -45.0;
    inline constexpr double fullScale = 0.999;       // -0.01 dBFS
    inline constexpr int clippedRunLength = 3;
} // namespace reportThresholds
} // namespace estimation
