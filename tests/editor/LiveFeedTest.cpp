#include "EditorFixture.h"

#include <cmath>

using LiveFeed = EditorFixture;

namespace
{
    // Distinct, small values so that sums and interpolations are easy to predict.
    double xValue (int64_t i) { return 0.25 * std::sin (0.001 * (double) i); }
    double yValue (int64_t i) { return 0.5 * std::cos (0.0007 * (double) i); }
}

TEST_F (LiveFeed, PlotsTheNewestAlignedPairs)
{
    processor->sidechainConnected.store (true);
    writePairs (xValue, yValue, 131072 + 999);
    const int64_t newest = written - 1;

    struct Case { float lx, ly; };
    for (auto c : { Case { 0.0f, 0.0f }, Case { 2.5f, 0.0f }, Case { 0.0f, 3.0f } })
    {
        SCOPED_TRACE (juce::String (c.lx) + " / " + juce::String (c.ly));
        setParam ("latencyX", c.lx);
        setParam ("latencyY", c.ly);
        editor->runTimerTick();

        const auto& points = editor->visualizer->getPoints();
        ASSERT_EQ (points.size(), 2048u);

        // The last point pairs X read LX samples back with Y read LY samples back.
        for (int j : { 0, 1000, 2047 })
        {
            const double back = 2047 - j;
            auto read = [newest, back] (double (*f) (int64_t), double latency)
            {
                const double position = (double) newest - back - latency;
                const auto i = (int64_t) std::floor (position);
                const double t = position - (double) i;
                return t == 0.0 ? f (i) : (1.0 - t) * f (i) + t * f (i + 1);
            };
            EXPECT_NEAR (points[(size_t) j].first, read (xValue, c.lx), 1e-12) << j;
            EXPECT_NEAR (points[(size_t) j].second, read (yValue, c.ly), 1e-12) << j;
        }
    }
}

TEST_F (LiveFeed, GainsScaleAndClip)
{
    writePairs ([] (int64_t) { return 0.4; }, [] (int64_t) { return -0.3; }, 131072);
    setParam ("scaleX", 6.0f);   // x2
    setParam ("scaleY", -36.0f); // x0.0158
    editor->runTimerTick();
    auto points = editor->visualizer->getPoints();
    EXPECT_NEAR (points.back().first, 0.4 * std::pow (10.0, 0.3), 1e-6);
    EXPECT_NEAR (points.back().second, -0.3 * std::pow (10.0, -1.8), 1e-6);

    setParam ("scaleX", 36.0f);
    setParam ("scaleY", 36.0f);
    editor->runTimerTick();
    points = editor->visualizer->getPoints();
    EXPECT_EQ (points.back().first, 1.0);
    EXPECT_EQ (points.back().second, -1.0);
}

TEST_F (LiveFeed, TimeScopeTriggersOnTheNewestRisingZeroCrossing)
{
    setParam ("visualizationMode", 1.0f);
    struct Case { float choice; size_t length; };
    for (auto c : { Case { 0.0f, 500 }, Case { 1.0f, 1024 }, Case { 4.0f, 8192 } })
    {
        setParam ("timeWindow", c.choice);
        // A 100-sample period sine: rising zero crossings where i % 100 == 0; Y tells the index.
        writePairs ([] (int64_t i) { return std::sin (2.0 * 3.14159265358979 * (double) (i % 100) / 100.0 + 0.01); },
                    [] (int64_t i) { return (double) (i % 1000) / 1000.0; },
                    131072);
        editor->runTimerTick();
        EXPECT_TRUE (editor->visualizer->isInTimeMode());
        const auto& xs = editor->visualizer->getXTrace();
        const auto& ys = editor->visualizer->getYTrace();
        ASSERT_EQ (xs.size(), c.length);
        ASSERT_EQ (ys.size(), c.length);

        // The newest crossing that still leaves a whole window after it.
        const int64_t newest = written - 1;
        int64_t expectedStart = newest - (int64_t) c.length + 1;
        expectedStart -= expectedStart % 100;
        EXPECT_GT (xs[0], 0.0f);
        EXPECT_FLOAT_EQ (ys[0], (float) (expectedStart % 1000) / 1000.0f);
    }

    // The only crossing lies far back in the capture, long before the newest windows: still found.
    setParam ("timeWindow", 0.0f);
    const int64_t crossing = written + 131072 - 60000;
    writePairs ([crossing] (int64_t i) { return i < crossing ? -0.5 : 0.5; },
                [] (int64_t i) { return (double) (i % 1000) / 1000.0; },
                131072);
    editor->runTimerTick();
    ASSERT_EQ (editor->visualizer->getYTrace().size(), 500u);
    EXPECT_FLOAT_EQ (editor->visualizer->getYTrace()[0], (float) (crossing % 1000) / 1000.0f);

    // No rising crossing (a positive DC): the newest full window.
    const auto yIndex = [] (int64_t i) { return (double) (i % 1000) / 1000.0; };
    writePairs ([] (int64_t) { return 0.3; }, yIndex, 131072);
    editor->runTimerTick();
    const auto& ys = editor->visualizer->getYTrace();
    ASSERT_EQ (ys.size(), 500u);
    EXPECT_FLOAT_EQ (ys.back(), (float) ((written - 1) % 1000) / 1000.0f);

    // Still none, tick by tick as audio arrives (a tick need not search the whole capture again
    // for what only the newest pairs could change); then a crossing arrives: found at once, and
    // still found at every tick long after it has left the newest stretch.
    for (int tick = 0; tick < 3; ++tick)
    {
        writePairs ([] (int64_t) { return -0.2; }, yIndex, 2400);
        editor->runTimerTick();
        ASSERT_FLOAT_EQ (editor->visualizer->getYTrace().back(), (float) ((written - 1) % 1000) / 1000.0f) << tick;
    }

    // A burst longer than the stretch (a host whose blocks came late): a crossing early in it.
    const int64_t early = written + 100;
    writePairs ([early] (int64_t i) { return i < early ? -0.2 : 0.4; }, yIndex, 20000);
    editor->runTimerTick();
    ASSERT_FLOAT_EQ (editor->visualizer->getYTrace()[0], (float) (early % 1000) / 1000.0f);
    writePairs ([] (int64_t) { return -0.2; }, yIndex, 2400);

    const int64_t late = written + 1400;
    writePairs ([late] (int64_t i) { return i < late ? -0.2 : 0.4; }, yIndex, 2400);
    for (int tick = 0; tick < 30; ++tick)
    {
        editor->runTimerTick();
        ASSERT_FLOAT_EQ (editor->visualizer->getYTrace()[0], (float) (late % 1000) / 1000.0f) << tick;
        writePairs ([] (int64_t) { return 0.4; }, yIndex, 2400);
    }
}
