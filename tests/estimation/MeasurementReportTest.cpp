/*
 * Runs estimateTransferFunction on synthetic 997 Hz tones shaped by tanh(2x) and then altered
 * (filtered, delayed, clipped, buried in noise, or replaced by a 1000 Hz tone that repeats
 * exactly), and checks the report attached to each estimate. Every case is run with both the Mean
 * and ODR algorithms. Each run must give the expected verdict, the expected kind of first finding
 * and a phrase in the reason, and may then run checks of its own. Further tests cover when a
 * report is attached at all, and how measureLevels counts flat runs at full scale.
 */
#include "estimation/MeasurementReport.h"
#include "estimation/TransferFunctionEstimator.h"

#include "EstimationTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace esttest;
using Kind = ReportFinding::Kind;

namespace
{
// Samples in every generated signal, so 65536 / 48000 ≈ 1.365 s of tone.
constexpr int pairs = 65536;
// Sample rate for every generated signal, also handed to the 1000 Hz case as its context.
constexpr double rate = 48000.0;

// Stands in for the device; a full-scale input peaks at tanh(2) ≈ 0.964, about -0.32 dBFS, which
// the clean case checks as peakYDb.
double tanh2 (double v)
{
    return std::tanh (2.0 * v);
}

// One-pole low-pass, as a filter or a tape head's loss after the shaper.
std::vector<double> lowPass (std::vector<double> v, double cutoff)
{
    // Pole a = exp(-2π·fc/fs); at 2 kHz and 48 kHz, a = exp(-0.2618) ≈ 0.770, so each output is
    // 0.23 of the input plus 0.77 of the previous output, starting from 0.
    const double a = std::exp (-2.0 * pi * cutoff / rate);
    double state = 0.0;
    for (auto& s : v)
        s = state = (1.0 - a) * s + a * state;
    return v;
}

std::vector<double> withNoise (std::vector<double> v, double dbfsRms, unsigned seed)
{
    std::mt19937_64 rng (seed);
    // Standard deviation 10^(dBFS/20), so -80 gives 1e-4; the fixed seed keeps every run
    // identical.
    std::normal_distribution<double> noise (0.0, std::pow (10.0, dbfsRms / 20.0));
    for (auto& s : v)
        s += noise (rng);
    return v;
}

// A 997 Hz tone whose samples are taken `delay` samples late.
std::vector<double> lateSine (double delay)
{
    // Sample i is taken at time (i - delay) / rate, so a positive delay shifts the whole tone
    // later by that many samples, fractions included.
    std::vector<double> v (pairs);
    for (int i = 0; i < pairs; ++i)
        v[static_cast<std::size_t> (i)] = std::sin (2.0 * pi * 997.0 * (i - delay) / rate);
    return v;
}

// One scenario: the input and output signals, what the report must say, and optional extra checks.
struct Case
{
    const char* what;
    std::vector<double> x, y;
    Verdict verdict;
    // No value here means the report must carry no findings at all.
    std::optional<Kind> named; // the finding the verdict's reason comes from
    const char* mentions;      // a word the reason must contain
    MeasurementContext context = {};
    // Extra checks on the report, run after the common ones when set.
    std::function<void (const MeasurementReport&)> check = {};
};

std::vector<Case> cases()
{
    const auto tone = sine (pairs, 997.0);
    // Amplitude 1.5 clamped to ±1, so each positive and negative peak becomes a flat run at full
    // scale.
    const auto clippedTone = mapSamples (sine (pairs, 997.0, rate, 1.5), [] (double v) { return std::clamp (v, -1.0, 1.0); });
    // Amplitude 10^(-50/20) ≈ 0.0032 under noise at 1e-4 RMS; noise peaks lift the measured peak
    // to about -49 dBFS.
    const auto quietTone = withNoise (sine (pairs, 997.0, rate, std::pow (10.0, -50.0 / 20.0)), -80.0, 1);
    // At 48 kHz a 1000 Hz tone repeats every 48000 / 1000 = 48 samples exactly.
    const auto tone1000 = sine (pairs, 1000.0);

    MeasurementContext lagsSet;
    // With Y already set 3 samples late and the output 2.5 samples late, the case expects the
    // suggested Y Lag to be 3 - 2.5 = 0.5.
    lagsSet.latencyY = 3.0;

    return {
        { "clean tanh", tone, mapSamples (tone, tanh2), Verdict::good, std::nullopt, "describes the device well", {},
          [] (const MeasurementReport& r)
          {
              EXPECT_LT (r.fitErrorDb, -50.0);
              EXPECT_LT (r.memory, 0.001);
              EXPECT_FALSE (r.lagFound);
              EXPECT_GT (r.inputLevels, 16000);
              // Without memory, a pure delay or a repeating period there is no lag and no period
              // to report.
              EXPECT_EQ (r.period, 0);
              EXPECT_NEAR (r.peakXDb, 0.0, 0.01);
              EXPECT_NEAR (r.peakYDb, 20.0 * std::log10 (std::tanh (2.0)), 0.01);
              EXPECT_EQ (r.clippedRunsX + r.clippedRunsY, 0);
          } },
        { "tanh then a one-pole low-pass at 2 kHz", tone, lowPass (mapSamples (tone, tanh2), 2000.0), Verdict::poor,
          Kind::memory, "memory", {},
          [] (const MeasurementReport& r)
          {
              EXPECT_GT (r.memory, 0.5);
              EXPECT_FALSE (r.lagExplainsLoop);
              // The filter's delay accounts for part of the loop, not all of it.
              EXPECT_TRUE (r.lagFound);
              // Even with the found lag cancelled, the loop stays wider than the memory threshold,
              // so the lag is not the cause.
              EXPECT_GT (r.memoryLagCancelled, estimation::reportThresholds::memoryCheck);
          } },
        { "output 2.5 samples late", tone, mapSamples (lateSine (2.5), tanh2), Verdict::poor, Kind::lag, "set X Lag to 2.5", {},
          [] (const MeasurementReport& r)
          {
              // A late output gives a positive lag; a late input gives a negative one.
              EXPECT_NEAR (r.lag, 2.5, 0.01);
              EXPECT_TRUE (r.lagExplainsLoop);
              EXPECT_NEAR (r.cancelLatencyX, 2.5, 0.01);
              EXPECT_EQ (r.cancelLatencyY, 0.0);
          } },
        { "output 2.5 samples late with Y Lag at 3", tone, mapSamples (lateSine (2.5), tanh2), Verdict::poor, Kind::lag,
          "set Y Lag to 0.5", lagsSet,
          [] (const MeasurementReport& r)
          {
              EXPECT_EQ (r.cancelLatencyX, 0.0);
              EXPECT_NEAR (r.cancelLatencyY, 0.5, 0.01);
          } },
        { "input 2.5 samples late", lateSine (2.5), mapSamples (tone, tanh2), Verdict::poor, Kind::lag, "set Y Lag to 2.5", {},
          [] (const MeasurementReport& r) { EXPECT_NEAR (r.lag, -2.5, 0.01); } },
        { "1000 Hz at 48 kHz", tone1000, mapSamples (tone1000, tanh2), Verdict::poor, Kind::fewLevels, "try 997 Hz",
          MeasurementContext { rate },
          [] (const MeasurementReport& r)
          {
              EXPECT_EQ (r.period, 48);
              // 48 points per period of a sine take 25 distinct values, since sample k and sample
              // 24 - k coincide, leaving k = -12 … 12.
              EXPECT_EQ (r.inputLevels, 25);
              EXPECT_DOUBLE_EQ (r.toneFrequency, 1000.0);
              EXPECT_DOUBLE_EQ (r.suggestedFrequency, 997.0);
              EXPECT_NE (r.reason.find ("repeats every 48 samples"), std::string::npos) << r.reason;
          } },
        { "X clipped", clippedTone, mapSamples (clippedTone, tanh2), Verdict::poor, Kind::inputClipped, "clips at full scale", {},
          [] (const MeasurementReport& r)
          {
              // About 1361 cycles fit in the signal, each with a positive and a negative flat
              // peak, so roughly 2700 runs.
              EXPECT_GT (r.clippedRunsX, 1000); // every peak of the tone
              // tanh(2·±1) stays below full scale, so the output never clips.
              EXPECT_EQ (r.clippedRunsY, 0);
          } },
        { "X at -50 dBFS in noise", quietTone, withNoise (mapSamples (quietTone, tanh2), -80.0, 2), Verdict::poor, Kind::lowInput,
          "-49 dBFS", {},
          [] (const MeasurementReport& r)
          {
              EXPECT_TRUE (r.lowInput);
              EXPECT_NEAR (r.peakXDb, -49.0, 1.0);
          } },
    };
}
} // namespace

TEST (MeasurementReport, NamesWhatMattersMost)
{
    for (const auto& c : cases())
    {
        for (auto algorithm : { EstimationAlgorithm::Mean, EstimationAlgorithm::ODR })
        {
            // Names both the scenario and the algorithm in any failure.
            SCOPED_TRACE (std::string (c.what) + (algorithm == EstimationAlgorithm::ODR ? ", ODR" : ", Mean"));
            const auto estimate = estimateTransferFunction (c.x, c.y, 50, algorithm, c.context);
            ASSERT_TRUE (estimate.valid);
            const auto& r = estimate.report;
            ASSERT_TRUE (r.valid);

            EXPECT_EQ (r.verdict, c.verdict) << r.reason;
            if (c.named)
            {
                ASSERT_FALSE (r.findings.empty());
                // The first finding is the one the verdict's reason is drawn from.
                EXPECT_EQ (r.findings.front().kind, *c.named) << r.reason;
            }
            else
            {
                // The message is only streamed when the check fails, which means findings is
                // non-empty, so front() is then valid.
                EXPECT_TRUE (r.findings.empty()) << r.findings.front().text;
            }
            EXPECT_NE (r.reason.find (c.mentions), std::string::npos) << r.reason;
            if (c.check)
                c.check (r);
        }
    }
}

TEST (MeasurementReport, ComesOnlyWithAValidFitThatAsksForIt)
{
    const auto x = sine (16384, 997.0);
    const auto y = mapSamples (x, tanh2);

    EXPECT_TRUE (estimateTransferFunction (x, y, 50, EstimationAlgorithm::Mean).report.valid);

    MeasurementContext fitOnly;
    // Asking for the fit alone must leave the report invalid without changing the table.
    fitOnly.report = false;
    const auto bare = estimateTransferFunction (x, y, 50, EstimationAlgorithm::Mean, fitOnly);
    EXPECT_TRUE (bare.valid);
    EXPECT_FALSE (bare.report.valid);
    EXPECT_EQ (bare.table, estimateTransferFunction (x, y, 50, EstimationAlgorithm::Mean).table);

    // An all-zero output still yields an estimate, but no valid report.
    EXPECT_FALSE (estimateTransferFunction (x, std::vector<double> (x.size(), 0.0), 50, EstimationAlgorithm::Mean).report.valid);
}

TEST (MeasurementReport, LevelsCountFlatStretchesAtFullScaleOnly)
{
    struct Row
    {
        const char* what;
        std::vector<double> samples;
        int runs;
    };
    // A run needs at least three equal samples at or beyond ±1 (or 32767/32768); two equal samples
    // count as a peak, and a NaN breaks a run.
    const std::vector<Row> rows {
        { "three equal samples at full scale", { 0.5, 1.0, 1.0, 1.0, 0.5 }, 1 },
        { "two are a peak, not a clip", { 0.5, 1.0, 1.0, 0.5 }, 0 },
        { "negative full scale, twice", { -1.0, -1.0, -1.0, 0.0, -1.0, -1.0, -1.0, -1.0 }, 2 },
        { "a 16-bit file's largest code", { 32767.0 / 32768.0, 32767.0 / 32768.0, 32767.0 / 32768.0 }, 1 },
        { "flat below full scale", { 0.9, 0.9, 0.9, 0.9 }, 0 },
        { "moving near full scale", { 0.9995, 0.9999, 1.0, 0.9999, 0.9995 }, 0 },
        { "above full scale in floating point", { 1.5, 1.5, 1.5 }, 1 },
        { "a NaN ends a run", { 1.0, 1.0, std::nan (""), 1.0 }, 0 },
    };
    for (const auto& row : rows)
    {
        // Y is held at a constant 0.25, so it never reaches full scale and must report a peak of
        // exactly 0.25.
        const auto levels = measureLevels (row.samples, std::vector<double> (row.samples.size(), 0.25));
        EXPECT_EQ (levels.clippedRunsX, row.runs) << row.what;
        EXPECT_EQ (levels.clippedRunsY, 0) << row.what;
        EXPECT_DOUBLE_EQ (levels.peakY, 0.25) << row.what;
    }
}
