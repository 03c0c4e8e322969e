#include "EditorFixture.h"

#include "estimation/BinSmoothing.h"
#include "presets/ArtistSettings.h"
#include "ui_core/StatusLine.h"
#include "ui_panels/SmoothingControlsPanel.h"

#include <atomic>
#include <chrono>
#include <thread>

using Freeze = EditorFixture;

TEST_F (Freeze, FullCaptureFitsAndShowsTheCurve)
{
    fillWithDevice();
    click (*editor->freezeButton);
    EXPECT_FALSE (editor->isWaitingForCapture());
    ASSERT_TRUE (waitForFit());
    const auto& points = editor->visualizer->getPoints();
    EXPECT_EQ (points.front().first, -1.0);
    EXPECT_EQ (points.back().first, 1.0);
    EXPECT_NEAR (points[8192].second, std::tanh (2.0 * points[8192].first) / std::tanh (2.0), 0.01);

    // Frozen: the live feed no longer replaces the curve.
    editor->runTimerTick();
    EXPECT_EQ (editor->visualizer->getPoints().size(), 16384u);
}

TEST_F (Freeze, WaitsForTheCaptureThenFitsOnTheNextTick)
{
    setParam ("captureLength", 0.0f); // 16k
    fillWithDevice (16000);
    click (*editor->freezeButton);
    EXPECT_TRUE (editor->isFrozen());
    EXPECT_TRUE (editor->isWaitingForCapture());
    EXPECT_FALSE (editor->playButton->isEnabled() == false);
    editor->runTimerTick();
    EXPECT_TRUE (editor->isWaitingForCapture());
    EXPECT_FALSE (processor->isFitInProgress());

    fillWithDevice (384);
    editor->runTimerTick();
    EXPECT_FALSE (editor->isWaitingForCapture());
    ASSERT_TRUE (waitForFit());
}

TEST_F (Freeze, FitParametersRefitWhileFrozenOnly)
{
    fillWithDevice();
    setParam ("captureAlgorithm", 1.0f);
    setParam ("captureLength", 1.0f); // while live: nothing happens
    editor->runTimerTick();
    EXPECT_FALSE (processor->isFitInProgress());
    EXPECT_FALSE (processor->hasRawTable);

    click (*editor->freezeButton);
    ASSERT_TRUE (waitForFit());
    const auto first = processor->lastRawTable;

    setParam ("captureAlgorithm", 0.0f); // ODR
    EXPECT_FALSE (processor->isFitInProgress()); // not before the tick
    editor->runTimerTick();
    EXPECT_TRUE (processor->isFitInProgress());
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return ! processor->isFitInProgress(); }, 20000));
    testing_support::pumpMessages (20);
    EXPECT_NE (processor->lastRawTable, first);
}

TEST_F (Freeze, SmoothingResmoothsOnce100msAfterTheLastMove)
{
    fillWithDevice();
    click (*editor->freezeButton);
    ASSERT_TRUE (waitForFit());

    int writes = 0;
    processor->onTransferFunctionChanged = [&] { ++writes; };
    auto& knob = editor->smoothingControls->getKnob();
    for (int v : { 40, 30, 20, 10 })
    {
        knob.setValue (v, juce::sendNotificationSync);
        editor->runTimerTick();
        testing_support::pumpMessages (20);
    }
    EXPECT_EQ (writes, 0);
    testing_support::pumpMessages (120);
    editor->runTimerTick();
    testing_support::pumpMessages (20);
    EXPECT_EQ (writes, 1);
    EXPECT_EQ (processor->transferFunction[1234].load(), finalizeTable (processor->lastRawTable, 10)[1234]);
    editor->runTimerTick();
    testing_support::pumpMessages (20);
    EXPECT_EQ (writes, 1);
}

TEST_F (Freeze, CtrlSSavesOnlyWhileFrozen)
{
    setArtistName ("Tester");
    int asked = 0;
    const auto target = home.path().getChildFile ("Ctrl S");
    editor->saveDialogOverride = [&] (const juce::File&, const juce::String& pattern) -> std::optional<juce::File>
    {
        ++asked;
        EXPECT_EQ (pattern, "*.tfunc");
        return target;
    };

    const juce::KeyPress ctrlS ('s', juce::ModifierKeys::ctrlModifier, 0);
    EXPECT_TRUE (editor->keyPressed (ctrlS, editor.get())); // swallowed while live
    EXPECT_EQ (asked, 0);
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('s'), editor.get()));

    fillWithDevice();
    click (*editor->freezeButton);
    ASSERT_TRUE (waitForFit());
    EXPECT_TRUE (editor->keyPressed (ctrlS, editor.get()));
    EXPECT_EQ (asked, 1);
    EXPECT_TRUE (target.withFileExtension ("tfunc").existsAsFile());

    // With Shift held too, X11 reports the key as 'S'.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('S', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0),
                                     editor.get()));
    EXPECT_EQ (asked, 2);
}

// An audio thread in small blocks collides with the whole-ring copy of the freeze. The freeze must
// wait for a clean copy made after it was pressed rather than fit the live view's last good copy.
// The device's gain changes just before each freeze, so the newest pairs of a copy made after the
// press carry the new gain and those of an older copy never do. Whether a copy collides depends
// on the scheduler, so the freeze is repeated.
TEST_F (Freeze, FitsACleanCopyMadeAfterThePressWhileTheHostWritesSmallBlocks)
{
    constexpr int cycles = 10, period = 48000; // 997 Hz repeats exactly every 48000 samples
    setParam ("captureLength", 0.0f);          // 16k: quick fits
    fillWithDevice();

    std::vector<double> tone ((size_t) period), shaped ((size_t) period);
    for (int i = 0; i < period; ++i)
    {
        tone[(size_t) i] = std::sin (2.0 * 3.14159265358979 * 997.0 * (double) i / 48000.0);
        shaped[(size_t) i] = std::tanh (2.0 * tone[(size_t) i]);
    }
    auto gain = [] (int device) { return 1.0 - 0.05 * device; };

    std::atomic<bool> stop { false }, hammer { false };
    std::atomic<int> device { 0 }, blocksOfDevice { 0 };
    std::thread audio ([&]
    {
        // The values are ready before each block, so the writer spends much of its time inside a
        // write, where a copy cannot succeed.
        std::vector<double> x (32), y (32);
        auto next = std::chrono::steady_clock::now();
        for (size_t i = 0; ! stop.load();)
        {
            const int d = device.load();
            for (size_t k = 0; k < 32; ++k, i = (i + 1) % (size_t) period)
            {
                x[k] = tone[i];
                y[k] = gain (d) * shaped[i];
            }
            processor->captureRing.writeBlock (x.data(), y.data(), 32);
            ++blocksOfDevice;
            if (! hammer.load())
            {
                // Slower than real time, so that a clean copy fits between two blocks on a busy machine.
                next = std::max (next + std::chrono::milliseconds (2), std::chrono::steady_clock::now());
                std::this_thread::sleep_until (next);
            }
        }
    });

    struct StopAtExit
    {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~StopAtExit()
        {
            stop.store (true);
            thread.join();
        }
    } stopAtExit { stop, audio };

    auto deviceOf = [&] (double x, double y)
    {
        for (int d = 0; d <= cycles; ++d)
            if (y == gain (d) * std::tanh (2.0 * x))
                return d;
        return -1;
    };

    int waited = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle)
    {
        SCOPED_TRACE (cycle);
        for (int i = 0; i < 3; ++i) // live: the view keeps a clean copy of the previous device
            editor->runTimerTick();

        hammer.store (true);
        device.store (cycle);
        blocksOfDevice.store (0);
        while (blocksOfDevice.load() < 4)
            std::this_thread::yield();

        editor->freeze(); // the click's handler, with no tick of the live view in between
        waited += editor->isWaitingForCapture() ? 1 : 0;
        hammer.store (false);
        ASSERT_TRUE (testing_support::pumpUntil ([&] { return ! editor->isWaitingForCapture() && ! processor->isFitInProgress()
                                                             && processor->getFitState() == PluginAudioProcessor::FitState::landed; },
                                                 60000));

        // A whole copy: every pair from one device, the newest from this one.
        const auto& x = processor->frozenX;
        const auto& y = processor->frozenY;
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_GE (deviceOf (x[i], y[i]), 0) << i;
        ASSERT_EQ (deviceOf (x.back(), y.back()), cycle);

        editor->continueLive();
    }

    RecordProperty ("freezesThatWaitedForACleanCopy", waited);
}

// The knob moves while a refit runs: the editor re-smooths the previous curve after 100 ms, and
// the fit that ends later must take the knob's value too, not the one it started with.
TEST_F (Freeze, SmoothingMovedDuringAFitReachesItsResult)
{
    fillWithDevice();
    click (*editor->freezeButton);
    ASSERT_TRUE (waitForFit());
    const auto first = processor->lastRawTable;

    std::atomic<bool> release { false };
    processor->estimator = [&release] (const std::vector<double>& x, const std::vector<double>& y, int smoothing,
                                       EstimationAlgorithm algorithm, const MeasurementContext& context)
    {
        while (! release.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return estimateTransferFunction (x, y, smoothing, algorithm, context);
    };

    setParam ("captureAlgorithm", 0.0f); // ODR: a refit with smoothing 50
    editor->runTimerTick();
    ASSERT_TRUE (processor->isFitInProgress());

    editor->smoothingControls->getKnob().setValue (10, juce::sendNotificationSync);
    editor->runTimerTick();
    testing_support::pumpMessages (120);
    editor->runTimerTick(); // the previous curve re-smoothed with 10
    EXPECT_EQ (processor->transferFunction[1234].load(), finalizeTable (first, 10)[1234]);

    release.store (true);
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return ! processor->isFitInProgress(); }, 20000));
    editor->runTimerTick();
    testing_support::pumpMessages (20);
    ASSERT_NE (processor->lastRawTable, first);
    const auto expected = finalizeTable (processor->lastRawTable, 10);
    for (int i : { 100, 1234, 8191, 15000 })
        EXPECT_EQ (processor->transferFunction[(size_t) i].load(), expected[(size_t) i]) << i;
    EXPECT_EQ (editor->visualizer->getPoints()[1234].second, expected[1234]);
}

// An estimator that throws (out of memory, say) fails the fit without taking the host down, and
// the status line says so without sending the user to check the signals.
TEST_F (Freeze, AFitThatThrowsIsToldInTheStatusLine)
{
    processor->estimator = [] (const std::vector<double>&, const std::vector<double>&, int, EstimationAlgorithm,
                               const MeasurementContext&) -> TransferFunctionEstimate { throw std::bad_alloc(); };
    fillWithDevice();
    click (*editor->freezeButton);
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return ! processor->isFitInProgress(); }, 20000));
    editor->runTimerTick();
    EXPECT_EQ (processor->getFitState(), PluginAudioProcessor::FitState::failed);
    EXPECT_EQ (editor->statusLine->getLead(), "Fit failed.");
    EXPECT_TRUE (editor->statusLine->getText().contains ("ran out of memory")) << editor->statusLine->getText();
    EXPECT_EQ (editor->statusLine->getSeverity(), ui_core::StatusSeverity::error);
    EXPECT_TRUE (editor->isFrozen());
    EXPECT_FALSE (editor->saveButton->isEnabled());
}
