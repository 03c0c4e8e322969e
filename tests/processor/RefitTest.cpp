#include "estimation/TransferFunctionEstimator.h"
#include "processor/PluginProcessor.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Fills the ring with a 997 Hz sine X and the device output Y = tanh(2 x(t - delay)).
    void feedDevice (PluginAudioProcessor& p, double delaySamples, double xGain = 1.0)
    {
        const int n = p.captureRing.getCapacity();
        std::vector<double> x ((size_t) n), y ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            x[(size_t) i] = xGain * std::sin (2.0 * pi * 997.0 * i / 48000.0);
            y[(size_t) i] = std::tanh (2.0 * std::sin (2.0 * pi * 997.0 * (i - delaySamples) / 48000.0));
        }
        p.captureRing.writeBlock (x.data(), y.data(), n);
    }

    void setParam (PluginAudioProcessor& p, const char* id, float value)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    std::vector<double> table (const PluginAudioProcessor& p)
    {
        std::vector<double> t;
        for (const auto& v : p.transferFunction)
            t.push_back (v.load());
        return t;
    }

    // Largest distance from tanh(2x) / tanh(2) over the inner 90% of the table.
    double errorAgainstDevice (const std::vector<double>& t)
    {
        double worst = 0.0;
        for (int i = 820; i < 16384 - 820; ++i)
        {
            const double x = -1.0 + 2.0 * i / 16383.0;
            worst = std::max (worst, std::abs (t[(size_t) i] - std::tanh (2.0 * x) / std::tanh (2.0)));
        }
        return worst;
    }

    struct Refit : ::testing::Test
    {
        void SetUp() override
        {
            processor = std::make_unique<PluginAudioProcessor>();
            processor->onTransferFunctionChanged = [this] { ++changes; };
            setParam (*processor, "smoothing", 1.0f);
        }

        bool waitForChanges (int count)
        {
            return testing_support::pumpUntil ([&] { return changes >= count && ! processor->isFitInProgress(); }, 20000);
        }

        std::unique_ptr<PluginAudioProcessor> processor;
        int changes = 0;
    };
}

TEST_F (Refit, NothingFrozenDoesNothing)
{
    processor->refitTransferFunction();
    EXPECT_FALSE (processor->isFitInProgress());
    testing_support::pumpMessages (50);
    EXPECT_EQ (changes, 0);
}

TEST_F (Refit, LatencyCompensationLinesUpTheDevice)
{
    struct Case { double deviceDelay, latencyX, latencyY, maxError; };
    // Matching latency: only the estimator's own error; none: a 2.5-sample smear of the loop.
    const Case cases[] = {
        { 0.0, 0.0, 0.0, 0.01 },
        { 3.0, 3.0, 0.0, 0.01 },
        { 2.5, 2.5, 0.0, 0.01 },
        { 0.0, 0.0, 2.5, 0.01 }, // X arrives late instead: delay X's partner the other way
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.deviceDelay);
        processor->prepareToPlay (48000.0, 512);
        // A device that delays X relative to Y by 2.5 samples is the mirror of the others.
        feedDevice (*processor, c.latencyY > 0 ? -c.latencyY : c.deviceDelay);
        setParam (*processor, "latencyX", (float) c.latencyX);
        setParam (*processor, "latencyY", (float) c.latencyY);

        const int before = changes;
        processor->captureSnapshotAndRefit();
        ASSERT_TRUE (waitForChanges (before + 1));
        EXPECT_LT (errorAgainstDevice (table (*processor)), c.maxError);
        EXPECT_TRUE (processor->hasRawTable);
        // The report comes with the fit, made with the lags the capture was aligned with.
        EXPECT_EQ (processor->getFitState(), PluginAudioProcessor::FitState::landed);
        EXPECT_TRUE (processor->getFitReport().valid);
        EXPECT_FALSE (processor->getFitReport().lagFound);
        EXPECT_EQ (processor->getFitContext().latencyX, c.latencyX);
        EXPECT_EQ (processor->lastRawTable.size(), 16384u);
    }

    // The same 2.5-sample device without compensation is visibly worse.
    processor->prepareToPlay (48000.0, 512);
    feedDevice (*processor, 2.5);
    setParam (*processor, "latencyX", 0.0f);
    setParam (*processor, "latencyY", 0.0f);
    processor->captureSnapshotAndRefit();
    ASSERT_TRUE (waitForChanges (5));
    EXPECT_GT (errorAgainstDevice (table (*processor)), 0.05);
}

TEST_F (Refit, RequestsDuringAFitQueueExactlyOneMore)
{
    feedDevice (*processor, 0.0);
    setParam (*processor, "captureLength", 3.0f); // 128k: the slowest fit
    processor->captureSnapshotAndRefit();
    ASSERT_TRUE (processor->isFitInProgress());

    // Three more requests while the first runs, then a parameter change: one refit follows,
    // and it reads the parameters as they are when it starts.
    processor->captureSnapshotAndRefit();
    processor->refitTransferFunction();
    processor->refitTransferFunction();
    setParam (*processor, "smoothing", 30.0f);
    setParam (*processor, "captureAlgorithm", 0.0f);

    ASSERT_TRUE (waitForChanges (2));
    testing_support::pumpMessages (300);
    EXPECT_EQ (changes, 2);
    EXPECT_FALSE (processor->isFitInProgress());

    std::vector<double> x (131072), y (131072);
    std::copy (processor->frozenX.begin(), processor->frozenX.end(), x.begin());
    std::copy (processor->frozenY.begin(), processor->frozenY.end(), y.begin());
    const auto expected = estimateTransferFunction (x, y, 30, EstimationAlgorithm::ODR);
    ASSERT_TRUE (expected.valid);
    EXPECT_EQ (table (*processor), expected.table);
    EXPECT_EQ (processor->lastRawTable, expected.rawTable);
}

TEST_F (Refit, InvalidEstimateLeavesTheTableAlone)
{
    feedDevice (*processor, 0.0);
    processor->captureSnapshotAndRefit();
    ASSERT_TRUE (waitForChanges (1));
    const auto fitted = table (*processor);
    const auto raw = processor->lastRawTable;

    // Silence on X: the estimate is invalid.
    processor->prepareToPlay (48000.0, 512);
    feedDevice (*processor, 0.0, 0.0);
    processor->captureSnapshotAndRefit();
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return ! processor->isFitInProgress(); }, 20000));
    testing_support::pumpMessages (100);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (table (*processor), fitted);
    EXPECT_EQ (processor->lastRawTable, raw);
    EXPECT_TRUE (processor->hasRawTable);
    EXPECT_EQ (processor->getFitState(), PluginAudioProcessor::FitState::failed);
}

TEST_F (Refit, TableWritesAnnounceAsynchronously)
{
    std::vector<double> values (16384, 0.25);
    processor->writeSmoothedBinsToTransferFunction (values);
    EXPECT_EQ (changes, 0); // never synchronously
    EXPECT_EQ (processor->transferFunction[9].load(), 0.25);
    testing_support::pumpMessages (20);
    EXPECT_EQ (changes, 1);
}

TEST_F (Refit, DestroyedWhileFittingWaitsAndDropsTheResult)
{
    feedDevice (*processor, 0.0);
    setParam (*processor, "captureLength", 3.0f);
    processor->captureSnapshotAndRefit();
    ASSERT_TRUE (processor->isFitInProgress());
    processor.reset(); // joins the worker
    testing_support::pumpMessages (200); // the posted result must find nobody
    EXPECT_EQ (changes, 0);
}

// Whatever the estimator throws stays on the worker thread: the fit fails as an invalid estimate
// would (the table keeps its curve), marked as an error, and the processor takes the next request
// (a queued one included).
TEST_F (Refit, AnEstimatorThatThrowsFailsTheFitOnly)
{
    using State = PluginAudioProcessor::FitState;
    struct Case { const char* what; std::function<void()> throwIt; };
    const Case cases[] = {
        { "out of memory", [] { throw std::bad_alloc(); } },
        { "a standard exception", [] { throw std::runtime_error ("no"); } },
        { "anything else", [] { throw 42; } },
    };

    feedDevice (*processor, 0.0);
    const auto identity = table (*processor);
    const auto realEstimator = processor->estimator;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor->estimator = [&c] (const std::vector<double>&, const std::vector<double>&, int, EstimationAlgorithm,
                                     const MeasurementContext&) -> TransferFunctionEstimate { c.throwIt(); return {}; };
        ASSERT_TRUE (processor->captureSnapshotAndRefit());
        ASSERT_TRUE (testing_support::pumpUntil ([&] { return ! processor->isFitInProgress(); }, 20000));
        EXPECT_EQ (processor->getFitState(), State::failed);
        EXPECT_TRUE (processor->didFitFailWithError());
        EXPECT_EQ (table (*processor), identity);
        EXPECT_FALSE (processor->hasRawTable);
    }

    // A request queued behind a failing fit runs, with the estimator of that moment.
    ASSERT_TRUE (processor->captureSnapshotAndRefit());
    ASSERT_TRUE (processor->isFitInProgress());
    processor->estimator = realEstimator;
    processor->refitTransferFunction();
    ASSERT_TRUE (waitForChanges (1));
    EXPECT_EQ (processor->getFitState(), State::landed);
    EXPECT_FALSE (processor->didFitFailWithError());
    EXPECT_LT (errorAgainstDevice (table (*processor)), 0.01);

    // Silence is no error: a failed fit, but not one the estimator threw.
    processor->captureRing.reset();
    processor->captureRing.writeBlock (std::vector<double> (131072, 0.0).data(), std::vector<double> (131072, 0.0).data(), 131072);
    ASSERT_TRUE (processor->captureSnapshotAndRefit());
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return ! processor->isFitInProgress(); }, 20000));
    EXPECT_EQ (processor->getFitState(), State::failed);
    EXPECT_FALSE (processor->didFitFailWithError());
}
