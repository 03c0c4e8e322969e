#include "estimation/MeasurementReport.h"

#include "estimation/CaptureAlignment.h"
#include "estimation/EstimationGrid.h"
#include "estimation/LatencyEstimator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace
{
namespace limits = estimation::reportThresholds;

constexpr int loopRegions = 64;        // regions of x over which the loop is averaged
constexpr int loopMinimumCount = 16;   // samples per direction a region needs to count
constexpr int windowLength = 8192;     // the middle of the capture, for the quick static curve
constexpr int lagWindowLength = 1024;  // samples the lag is found from: enough, and cheap
constexpr int lagSearch = 16;          // samples either way; a lag beyond that leaves no curve anyway
constexpr int samplesPerPeriod = 48;   // what a 997 Hz tone has at 48 kHz
constexpr int largestLagStride = 64;
constexpr double lagMinimumCorrelation = 0.5;
constexpr int coarseBins = 256;        // the quick static curve that tells lag from memory
constexpr double repeatTolerance = 1e-6; // of the peak: float rounding of a generated tone
constexpr int longestPeriod = 4096;
constexpr int longestPeriodCheck = 32768;
constexpr double smallestErrorRatio = 1e-15; // -150 dB, for a fit that is exact to the bit

double decibels (double ratio)
{
    return 10.0 * std::log10 (std::max (ratio, smallestErrorRatio));
}

double dbfs (double peak)
{
    return peak > 0.0 ? 20.0 * std::log10 (peak) : -300.0;
}

// Position of x on the grid in entries (0 .. 16383), x clamped to [-1, 1].
double clampedGridPosition (double x)
{
    return estimation::gridPosition (std::min (std::max (x, -1.0), 1.0));
}

// The residual averaged per region of x, rising and falling x apart; the largest gap.
struct Loop
{
    double width = 0.0;
    double atX = 0.0;
};

class LoopMeter
{
public:
    // cell: the grid entry at or below x; step: x's change around the sample (0: turning).
    void add (int cell, double step, double residual)
    {
        const int side = (step < 0.0 ? 1 : 0) + (step == 0.0 ? 2 : 0);
        const auto i = static_cast<std::size_t> (3 * (cell / cellsPerRegion) + side);
        sums[i] += residual;
        ++counts[i];
    }

    Loop result() const
    {
        Loop loop;
        for (int r = 0; r < loopRegions; ++r)
        {
            const auto up = static_cast<std::size_t> (3 * r), down = up + 1;
            if (counts[up] < loopMinimumCount || counts[down] < loopMinimumCount)
                continue;
            const double gap = std::abs (sums[up] / static_cast<double> (counts[up]) - sums[down] / static_cast<double> (counts[down]));
            if (gap > loop.width)
            {
                loop.width = gap;
                loop.atX = (r + 0.5) * 2.0 / loopRegions - 1.0;
            }
        }
        return loop;
    }

private:
    static constexpr int cellsPerRegion = estimation::tableSize / loopRegions;
    // Per region: rising, falling, turning.
    std::array<double, 3 * loopRegions> sums {};
    std::array<int64_t, 3 * loopRegions> counts {};
};

// Fit error and loop of the pairs against a curve, and the grid entries x visits.
struct Residuals
{
    double errorRatio = 0.0;
    Loop loop;
    int cellsVisited = 0;
};

// curve (position, cell) is the curve's value at the sample whose grid position is given.
template <typename Curve>
Residuals residualsAgainst (const std::vector<double>& x, const std::vector<double>& y, const Curve& curve)
{
    Residuals out;
    const std::size_t n = x.size();
    if (n == 0)
        return out;

    LoopMeter meter;
    // Not bytes: a byte store may alias anything and would keep the sums out of registers.
    std::vector<uint16_t> visited (static_cast<std::size_t> (estimation::tableSize), 0);
    double error = 0.0, signal = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double p = clampedGridPosition (x[i]);
        const int cell = static_cast<int> (p);
        visited[static_cast<std::size_t> (cell)] = 1;
        const double r = y[i] - curve (p, cell);
        error += r * r;
        signal += y[i] * y[i];
        if (i > 0 && i + 1 < n) // the ends have no direction
            meter.add (cell, x[i + 1] - x[i - 1], r);
    }

    out.errorRatio = signal > 0.0 ? error / signal : 0.0;
    out.loop = meter.result();
    out.cellsVisited = static_cast<int> (std::count (visited.begin(), visited.end(), 1));
    return out;
}

// The table interpolated linearly between its entries.
Residuals residualsAgainstTable (const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& table)
{
    const double* t = table.data();
    return residualsAgainst (x, y, [t] (double p, int cell)
    {
        const int k = std::min (cell, estimation::tableSize - 2);
        return t[k] + (p - k) * (t[k + 1] - t[k]);
    });
}

// A quick static curve of the pairs: per bin of x the mean point, joined by straight lines.
Residuals coarseResiduals (const std::vector<double>& x, const std::vector<double>& y)
{
    constexpr int cellsPerBin = estimation::tableSize / coarseBins;
    std::vector<double> sx (coarseBins, 0.0), sy (coarseBins, 0.0);
    std::vector<int64_t> count (coarseBins, 0);
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const auto b = static_cast<std::size_t> (static_cast<int> (clampedGridPosition (x[i])) / cellsPerBin);
        sx[b] += x[i];
        sy[b] += y[i];
        ++count[b];
    }

    std::vector<double> nodeX, nodeY;
    std::vector<int> nodeBelow (coarseBins, -1); // last node at or below each bin
    for (std::size_t b = 0; b < static_cast<std::size_t> (coarseBins); ++b)
    {
        if (count[b] > 0)
        {
            nodeX.push_back (sx[b] / static_cast<double> (count[b]));
            nodeY.push_back (sy[b] / static_cast<double> (count[b]));
        }
        nodeBelow[b] = static_cast<int> (nodeX.size()) - 1;
    }
    if (nodeX.size() < 2)
        return {};

    const auto last = static_cast<int> (nodeX.size()) - 1;
    return residualsAgainst (x, y, [&] (double p, int cell)
    {
        const double v = p * estimation::gridSpacing - 1.0;
        int j = std::max (nodeBelow[static_cast<std::size_t> (cell / cellsPerBin)], 0);
        if (j > 0 && v < nodeX[static_cast<std::size_t> (j)])
            --j;
        j = std::min (j, last - 1);
        const double x0 = nodeX[static_cast<std::size_t> (j)], x1 = nodeX[static_cast<std::size_t> (j + 1)];
        const double y0 = nodeY[static_cast<std::size_t> (j)], y1 = nodeY[static_cast<std::size_t> (j + 1)];
        return x1 > x0 ? y0 + (v - x0) / (x1 - x0) * (y1 - y0) : y0;
    });
}

// The smallest period after which x repeats exactly (within float rounding), 0 if none. Only
// called for an input of few levels; periods and the stretch checked are bounded so that a
// signal that nearly repeats cannot make the search quadratic in the capture's length.
int findPeriod (const std::vector<double>& x)
{
    const std::size_t n = std::min (x.size(), static_cast<std::size_t> (longestPeriodCheck));
    for (std::size_t p = 1; p <= std::min (n / 2, static_cast<std::size_t> (longestPeriod)); ++p)
    {
        if (std::abs (x[p] - x[0]) > repeatTolerance)
            continue;
        std::size_t i = 0;
        while (i + p < n && std::abs (x[i + p] - x[i]) <= repeatTolerance)
            ++i;
        if (i + p == n)
            return static_cast<int> (p);
    }
    return 0;
}

bool isPrime (int v)
{
    if (v < 2)
        return false;
    for (int d = 2; d * d <= v; ++d)
        if (v % d == 0)
            return false;
    return true;
}

// A whole number of Hz just below the tone whose period is not a small number of samples:
// a prime that does not divide the sample rate.
double betterFrequency (double tone, double sampleRate)
{
    const auto rate = static_cast<long long> (std::llround (sampleRate));
    for (int f = static_cast<int> (std::floor (tone)) - 1; f >= 2; --f)
        if (isPrime (f) && (rate <= 0 || rate % f != 0))
            return f;
    return 0.0;
}

// Rising crossings of the mean within one period: the cycles the period holds.
int cyclesIn (const std::vector<double>& x, int period)
{
    double mean = 0.0;
    for (int i = 0; i < period; ++i)
        mean += x[static_cast<std::size_t> (i)];
    mean /= period;
    int cycles = 0;
    for (int i = 0; i < period; ++i)
    {
        const double a = x[static_cast<std::size_t> (i)] - mean;
        const double b = x[static_cast<std::size_t> ((i + 1) % period)] - mean;
        if (a < 0.0 && b >= 0.0)
            ++cycles;
    }
    return std::max (cycles, 1);
}

std::string format (const char* pattern, double value)
{
    char text[64];
    std::snprintf (text, sizeof (text), pattern, value);
    return text;
}

// Sample counts in the report's texts: "2.5", "3", "0.33".
std::string samples (double v)
{
    return reportNumber (v, 2);
}

std::string hertz (double v)
{
    return format (v == std::floor (v) ? "%.0f Hz" : "%.1f Hz", v);
}

// Which lag setting to change, and to what, so that the residual lag disappears. One
// parameter changes: the side that is delayed too much comes down where it can.
void cancellingLatencies (double lag, const MeasurementContext& context, MeasurementReport& report)
{
    double lx = context.latencyX, ly = context.latencyY;
    if (lag > 0.0)
    {
        if (ly >= lag)
            ly -= lag;
        else
            lx += lag;
    }
    else if (lag < 0.0)
    {
        if (lx >= -lag)
            lx += lag;
        else
            ly -= lag;
    }
    report.cancelLatencyX = std::max (lx, 0.0);
    report.cancelLatencyY = std::max (ly, 0.0);
}

// The middle of the capture: enough to find a lag and to draw a quick static curve.
struct Window
{
    std::vector<double> x, y;
    Residuals coarse; // against a quick static curve of its own pairs
};

std::vector<double> middle (const std::vector<double>& v, int length)
{
    const std::size_t span = std::min (v.size(), static_cast<std::size_t> (length));
    const auto first = v.begin() + static_cast<std::ptrdiff_t> ((v.size() - span) / 2);
    return { first, first + static_cast<std::ptrdiff_t> (span) };
}

Window middleWindow (const std::vector<double>& x, const std::vector<double>& y)
{
    Window w { middle (x, windowLength), middle (y, windowLength), {} };
    w.coarse = coarseResiduals (w.x, w.y);
    return w;
}

// A slow tone needs a longer stretch than a fast one before a lag shows clearly: the lag is
// found from every stride-th sample of a stretch stride times as long, stride chosen so that a
// period keeps about as many samples as a 997 Hz tone at 48 kHz. Delays are in samples.
struct ResidualLag
{
    LatencyEstimate estimate;
    int stride = 1;
};

ResidualLag findResidualLag (const std::vector<double>& x, const std::vector<double>& y, const Window& window)
{
    double mean = 0.0;
    for (double v : window.x)
        mean += v;
    mean /= static_cast<double> (window.x.size());
    int crossings = 0;
    for (std::size_t i = 1; i < window.x.size(); ++i)
        crossings += (window.x[i - 1] < mean) != (window.x[i] < mean) ? 1 : 0;
    const double period = 2.0 * static_cast<double> (window.x.size()) / std::max (crossings, 1);

    ResidualLag lag;
    lag.stride = std::clamp (static_cast<int> (period / samplesPerPeriod), 1, largestLagStride);
    const auto stride = static_cast<std::size_t> (lag.stride);
    const std::size_t span = std::min (x.size(), static_cast<std::size_t> (lagWindowLength) * stride);
    std::vector<double> xd, yd;
    for (std::size_t i = (x.size() - span) / 2, end = i + span; i < end; i += stride)
    {
        xd.push_back (x[i]);
        yd.push_back (y[i]);
    }
    lag.estimate = estimateLatency (xd, yd, lagSearch);
    lag.estimate.delay *= lag.stride;
    return lag;
}

void findLag (const std::vector<double>& x, const std::vector<double>& y, const Window& window,
              const MeasurementContext& context, MeasurementReport& report)
{
    report.cancelLatencyX = context.latencyX;
    report.cancelLatencyY = context.latencyY;
    report.memoryLagCancelled = report.memory;

    const auto [found, stride] = findResidualLag (x, y, window);
    if (! found.valid || found.correlation < lagMinimumCorrelation || std::abs (found.delay) > (lagSearch - 2) * stride)
        return;
    if (std::abs (found.delay) < limits::lagSmallest)
        return;

    // What is left of the loop once the lag is compensated, from a quick static fit of the
    // shifted pairs: almost nothing after a pure lag, the device's own memory otherwise. A lag
    // that does not narrow the loop is none (a slow tone can feign a small one).
    const auto shifted = alignFrozenCapture (window.x, window.y, window.x.size(), std::max (found.delay, 0.0),
                                             std::max (-found.delay, 0.0));
    if (shifted.x.size() < 64)
        return;
    const double left = coarseResiduals (shifted.x, shifted.y).loop.width;
    if (! (left < 0.5 * window.coarse.loop.width))
        return;

    report.lagFound = true;
    report.lag = found.delay;
    report.memoryLagCancelled = left;
    report.lagExplainsLoop = left < limits::memoryCheck;
    cancellingLatencies (found.delay, context, report);
}

void addFinding (MeasurementReport& report, ReportFinding::Kind kind, Verdict severity, std::string text)
{
    report.findings.push_back ({ kind, severity, std::move (text) });
}

Verdict loopSeverity (double width)
{
    return width >= limits::memoryPoor ? Verdict::poor : width >= limits::memoryCheck ? Verdict::check : Verdict::good;
}

Verdict errorSeverity (double db)
{
    return db > limits::fitErrorPoorDb ? Verdict::poor : db > limits::fitErrorCheckDb ? Verdict::check : Verdict::good;
}

// "set X Lag to 2.5" or "set Y Lag to 0.5": the one setting that cancels the lag.
std::string lagSetting (const MeasurementReport& r, const MeasurementContext& context)
{
    const auto setting = cancellingLagSetting (r, context);
    return std::string (setting.x ? "set X Lag to " : "set Y Lag to ") + samples (setting.value);
}

// Each finding is one short line (the plug-in shows the first beside its curve); the figures
// and the README say more. Within a severity the order is that of importance: what spoils
// the measurement first, then what spoils the curve, then what only blurs it.
void judge (MeasurementReport& r, const MeasurementContext& context, const Residuals& coarse)
{
    using Kind = ReportFinding::Kind;

    if (r.clippedRunsX > 0)
        addFinding (r, Kind::inputClipped, Verdict::poor, "The input clips at full scale: lower the test signal's level.");

    if (r.lowInput)
        addFinding (r, Kind::lowInput, r.peakXDb < limits::lowInputPoorDb ? Verdict::poor : Verdict::check,
                    "The input peaks at " + format ("%.0f", r.peakXDb)
                        + " dBFS: the curve shows only how the device treats quiet signals; raise the level.");

    // A loop explains the fit error that comes with it; the finding that names the loop carries
    // the worse of the two.
    const Verdict loop = loopSeverity (r.memory);
    const Verdict error = errorSeverity (r.fitErrorDb);
    if (loop != Verdict::good && r.lagFound && r.lagExplainsLoop)
    {
        const double late = std::abs (r.lag);
        addFinding (r, Kind::lag, std::max (loop, error),
                    std::string (r.lag > 0.0 ? "The output" : "The input") + " arrives " + samples (late)
                        + (samples (late) == "1" ? " sample" : " samples") + " late: " + lagSetting (r, context) + ".");
    }
    else if (loop != Verdict::good)
    {
        addFinding (r, Kind::memory, std::max (loop, error),
                    "The device has memory (a filter, a release, tape): the curve is only its average (loop width "
                        + format ("%.2f", r.memory) + ").");
    }

    if (r.inputLevels < limits::fewLevelsCheck)
    {
        const auto levels = std::to_string (r.inputLevels) + " input levels";
        std::string text;
        if (r.period > 0 && r.suggestedFrequency > 0.0)
            text = "The tone repeats every " + std::to_string (r.period) + " samples, so only " + levels + ": try "
                   + hertz (r.suggestedFrequency) + ".";
        else if (r.period > 0)
            text = "The tone repeats every " + std::to_string (r.period) + " samples, so only " + levels
                   + ": try a prime number of Hz.";
        else
            text = "The input visits only " + levels + ": use a longer or richer test signal.";
        addFinding (r, Kind::fewLevels, r.inputLevels < limits::fewLevelsPoor ? Verdict::poor : Verdict::check, text);
    }

    if (r.clippedRunsY > 0)
        addFinding (r, Kind::outputClipped, Verdict::check,
                    "The output sits flat at full scale: unless the device clips there, lower the level after it.");

    // A fit error without a loop: either the fit misses points that a plain curve through them
    // follows well, or the points themselves scatter.
    if (loop == Verdict::good && error != Verdict::good)
    {
        if (decibels (coarse.errorRatio) < r.fitErrorDb - 10.0)
            addFinding (r, Kind::fitError, error,
                        "The curve misses the measured points (fit error " + format ("%.0f", r.fitErrorDb)
                            + " dB): choose ODR for noise and irregular signals.");
        else
            addFinding (r, Kind::fitError, error,
                        "The output follows the input only loosely (fit error " + format ("%.0f", r.fitErrorDb)
                            + " dB): noise, or not a waveshaper (a reverb, a delay?).");
    }

    // Most severe first, equal ones in the order found. A few findings at most: an insertion
    // sort in place needs no temporary buffer (std::stable_sort's trips ASan's new/free check).
    for (std::size_t i = 1; i < r.findings.size(); ++i)
        for (std::size_t j = i; j > 0 && r.findings[j - 1].severity < r.findings[j].severity; --j)
            std::swap (r.findings[j - 1], r.findings[j]);

    if (r.findings.empty())
    {
        r.verdict = Verdict::good;
        r.reason = "The curve describes the device well (fit error " + format ("%.0f", r.fitErrorDb) + " dB).";
    }
    else
    {
        r.verdict = r.findings.front().severity;
        r.reason = r.findings.front().text;
    }
}
} // namespace

void LevelMeter::Channel::add (double s) noexcept
{
    const double a = std::abs (s);
    if (a < limits::fullScale)
    {
        peak = std::max (peak, a);
        runLength = 0;
        return;
    }
    if (! std::isfinite (s))
    {
        runLength = 0;
        return;
    }
    // Clipping holds one value; a tone that merely peaks at full scale keeps moving.
    peak = std::max (peak, a);
    runLength = runLength > 0 && s == runValue ? runLength + 1 : 1;
    runValue = s;
    if (runLength == limits::clippedRunLength)
        ++runs;
}

SignalLevels LevelMeter::result() const noexcept
{
    return { x.peak, y.peak, x.runs, y.runs };
}

SignalLevels measureLevels (const std::vector<double>& x, const std::vector<double>& y)
{
    LevelMeter meter;
    for (std::size_t i = 0; i < std::min (x.size(), y.size()); ++i)
        meter.add (x[i], y[i]);
    return meter.result();
}

MeasurementReport computeMeasurementReport (const std::vector<double>& x,
                                            const std::vector<double>& y,
                                            const std::vector<double>& rawTable,
                                            const SignalLevels& levels,
                                            const MeasurementContext& context)
{
    MeasurementReport r;
    if (x.empty() || x.size() != y.size() || rawTable.size() != static_cast<std::size_t> (estimation::tableSize))
        return r;
    r.valid = true;

    const auto residuals = residualsAgainstTable (x, y, rawTable);
    r.fitErrorDb = decibels (residuals.errorRatio);
    r.memory = residuals.loop.width;
    r.memoryAtX = residuals.loop.atX;
    r.inputLevels = residuals.cellsVisited;
    if (r.inputLevels < limits::fewLevelsCheck)
    {
        r.period = findPeriod (x);
        if (r.period > 0 && context.sampleRate > 0.0)
        {
            r.toneFrequency = cyclesIn (x, r.period) * context.sampleRate / r.period;
            r.suggestedFrequency = betterFrequency (r.toneFrequency, context.sampleRate);
        }
    }

    r.peakXDb = dbfs (levels.peakX);
    r.peakYDb = dbfs (levels.peakY);
    r.clippedRunsX = levels.clippedRunsX;
    r.clippedRunsY = levels.clippedRunsY;
    r.lowInput = r.peakXDb < limits::lowInputCheckDb;

    const auto window = middleWindow (x, y);
    findLag (x, y, window, context, r);
    judge (r, context, window.coarse);
    return r;
}

std::string reportNumber (double value, int decimals)
{
    auto s = format (("%." + std::to_string (decimals) + "f").c_str(), value);
    if (s.find ('.') != std::string::npos)
    {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

const char* verdictName (Verdict verdict)
{
    switch (verdict)
    {
        case Verdict::good:
            return "good";
        case Verdict::check:
            return "check";
        case Verdict::poor:
            return "poor";
    }
    return "good";
}

const char* findingKindName (ReportFinding::Kind kind)
{
    switch (kind)
    {
        case ReportFinding::Kind::inputClipped:
            return "inputClipped";
        case ReportFinding::Kind::lowInput:
            return "lowInput";
        case ReportFinding::Kind::lag:
            return "lag";
        case ReportFinding::Kind::memory:
            return "memory";
        case ReportFinding::Kind::fewLevels:
            return "fewLevels";
        case ReportFinding::Kind::outputClipped:
            return "outputClipped";
        case ReportFinding::Kind::fitError:
            return "fitError";
    }
    return "fitError";
}

LagSetting cancellingLagSetting (const MeasurementReport& r, const MeasurementContext& context)
{
    if (r.cancelLatencyX != context.latencyX)
        return { true, r.cancelLatencyX };
    return { false, r.cancelLatencyY };
}

std::string verdictLine (const MeasurementReport& report)
{
    std::string name = verdictName (report.verdict);
    name[0] = static_cast<char> (name[0] - 'a' + 'A');
    return name + ". " + report.reason;
}

std::vector<std::string> reportFigureLines (const MeasurementReport& r)
{
    std::vector<std::string> lines;
    lines.push_back ("Fit error:    " + format ("%.1f", r.fitErrorDb) + " dB (error-to-signal ratio of the static curve)");
    lines.push_back ("Memory:       loop width " + format ("%.4f", r.memory) + " of full scale"
                     + (r.memory >= 0.1 * limits::memoryCheck ? ", widest at x = " + format ("%.2f", r.memoryAtX) : std::string()));

    std::string lag = "Lag:          ";
    if (! r.lagFound)
        lag += "none found";
    else
        lag += samples (std::abs (r.lag)) + (r.lag > 0.0 ? " samples, output late" : " samples, input late") + "; X Lag "
               + samples (r.cancelLatencyX) + " and Y Lag " + samples (r.cancelLatencyY)
               + (r.lagExplainsLoop ? " cancel it" : " narrow the loop to " + format ("%.4f", r.memoryLagCancelled));
    lines.push_back (lag);

    std::string levelsLine = "Input levels: " + std::to_string (r.inputLevels) + " of " + std::to_string (estimation::tableSize) + " table entries";
    if (r.period > 0)
        levelsLine += "; the input repeats every " + std::to_string (r.period) + " samples"
                      + (r.toneFrequency > 0.0 ? " (" + hertz (r.toneFrequency) + ")" : std::string());
    lines.push_back (levelsLine);

    std::string peaks = "Levels:       X peaks at " + format ("%.1f", r.peakXDb) + " dBFS, Y at " + format ("%.1f", r.peakYDb) + " dBFS";
    if (r.clippedRunsX == 0 && r.clippedRunsY == 0)
        peaks += "; no clipping";
    else
        peaks += "; clipped stretches: X " + std::to_string (r.clippedRunsX) + ", Y " + std::to_string (r.clippedRunsY);
    lines.push_back (peaks);
    return lines;
}
