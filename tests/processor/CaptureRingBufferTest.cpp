#include "processor/CaptureRingBuffer.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
    struct Snapshot
    {
        std::vector<double> x, y;
    };

    Snapshot take (CaptureRingBuffer& ring, int n)
    {
        Snapshot s { std::vector<double> ((size_t) n, -99.0), std::vector<double> ((size_t) n, -99.0) };
        ring.snapshot (s.x.data(), s.y.data(), n);
        return s;
    }

    void writePairs (CaptureRingBuffer& ring, int64_t from, int64_t count)
    {
        std::vector<double> x, y;
        for (int64_t i = from; i < from + count; ++i)
        {
            x.push_back ((double) i);
            y.push_back (-(double) i);
        }
        ring.writeBlock (x.data(), y.data(), (int) count);
    }
}

TEST (CaptureRingBuffer, SnapshotBeforeAnyWriteIsZeros)
{
    CaptureRingBuffer ring;
    auto s = take (ring, 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (s.x[(size_t) i], 0.0) << i;
    EXPECT_EQ (ring.getTotalWritten(), 0);
    EXPECT_EQ (ring.getCapacity(), 131072);
}

TEST (CaptureRingBuffer, NewestPairsComeOldestFirstWithLeadingZeros)
{
    CaptureRingBuffer ring;
    writePairs (ring, 1, 7);
    ring.writeSample (8.0, -8.0);
    ring.writeSample (9.0, -9.0);
    writePairs (ring, 10, 1);

    auto s = take (ring, 16);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (s.x[(size_t) i], 0.0);
        EXPECT_EQ (s.y[(size_t) i], 0.0);
    }
    for (int i = 6; i < 16; ++i)
    {
        EXPECT_EQ (s.x[(size_t) i], i - 5);
        EXPECT_EQ (s.y[(size_t) i], -(i - 5));
    }
    EXPECT_EQ (ring.getTotalWritten(), 10);
}

TEST (CaptureRingBuffer, WrapsAtCapacityAndKeepsCounting)
{
    CaptureRingBuffer ring;
    const int capacity = ring.getCapacity();

    // Exactly full, then 1000 more in blocks that straddle the wrap.
    writePairs (ring, 0, capacity - 3);
    writePairs (ring, capacity - 3, 3);
    auto full = take (ring, capacity);
    EXPECT_EQ (full.x.front(), 0.0);
    EXPECT_EQ (full.x.back(), capacity - 1);

    for (int64_t i = capacity; i < capacity + 1000; i += 100)
        writePairs (ring, i, 100);

    auto wrapped = take (ring, capacity);
    for (int i = 0; i < capacity; ++i)
    {
        ASSERT_EQ (wrapped.x[(size_t) i], 1000.0 + i) << i;
        ASSERT_EQ (wrapped.y[(size_t) i], -(1000.0 + i)) << i;
    }

    auto newest = take (ring, 5);
    EXPECT_EQ (newest.x, (std::vector<double> { capacity + 995.0, capacity + 996.0, capacity + 997.0,
                                                capacity + 998.0, capacity + 999.0 }));
    EXPECT_EQ (ring.getTotalWritten(), capacity + 1000);
}

TEST (CaptureRingBuffer, ResetClearsEverything)
{
    CaptureRingBuffer ring;
    writePairs (ring, 1, 5000);
    (void) take (ring, 100);
    ring.reset();
    EXPECT_EQ (ring.getTotalWritten(), 0);
    auto s = take (ring, 100);
    for (double v : s.x)
        EXPECT_EQ (v, 0.0);
    writePairs (ring, 7, 1);
    EXPECT_EQ (take (ring, 1).x[0], 7.0);
}

// A writer hammers the ring with pairs (i, -i) in rising i while the reader copies:
// every copy must be a run of consecutive pairs, or a fallback copy of an earlier run.
TEST (CaptureRingBuffer, ConcurrentSnapshotsAreNeverTorn)
{
    CaptureRingBuffer ring;
    std::atomic<bool> stop { false };
    std::atomic<int64_t> written { 0 };

    std::thread writer ([&]
    {
        std::vector<double> x (37), y (37);
        int64_t next = 1;
        while (! stop.load())
        {
            if ((next & 1) == 0)
            {
                for (int i = 0; i < 37; ++i)
                {
                    x[(size_t) i] = (double) (next + i);
                    y[(size_t) i] = -(double) (next + i);
                }
                ring.writeBlock (x.data(), y.data(), 37);
                next += 37;
            }
            else
            {
                ring.writeSample ((double) next, -(double) next);
                ++next;
            }
            written.store (next);
        }
    });

    // The display asks for different lengths in turn; whatever it gets, a later snapshot never
    // ends on an older pair than an earlier one.
    const int lengths[] = { 4096, 1000, 4096, 37 };
    std::vector<double> x, y;
    double newest = 0.0;
    int checked = 0;

    while (checked < 3000)
    {
        const int n = lengths[checked % 4];
        x.assign ((size_t) n, 0.0);
        y.assign ((size_t) n, 0.0);
        ring.snapshot (x.data(), y.data(), n);
        ++checked;

        ASSERT_GE (x.back(), newest) << "snapshot " << checked << " went back in time";
        newest = x.back();

        // Leading zeros only before the ring holds n pairs.
        int first = 0;
        while (first < n && x[(size_t) first] == 0.0 && y[(size_t) first] == 0.0)
            ++first;

        for (int i = first; i < n; ++i)
        {
            ASSERT_EQ (y[(size_t) i], -x[(size_t) i]) << "pair torn at " << i;
            if (i > first)
                ASSERT_EQ (x[(size_t) i], x[(size_t) (i - 1)] + 1.0) << "gap at " << i;
        }
    }

    stop.store (true);
    writer.join();
    EXPECT_GT (written.load(), 1);
}

TEST (CaptureRingBuffer, ProcessorCaptureCompleteForEachLength)
{
    PluginAudioProcessor processor;
    auto* length = processor.parameters.getParameter ("captureLength");
    const int lengths[] = { 16384, 32768, 65536, 131072 };

    for (int index = 0; index < 4; ++index)
    {
        processor.prepareToPlay (48000.0, 512);
        length->setValueNotifyingHost (length->convertTo0to1 ((float) index));

        writePairs (processor.captureRing, 0, lengths[index] - 1);
        EXPECT_FALSE (processor.isCaptureComplete()) << lengths[index];
        writePairs (processor.captureRing, 0, 1);
        EXPECT_TRUE (processor.isCaptureComplete()) << lengths[index];
    }

    // Once the whole ring was written every length is complete, past the wrap too.
    writePairs (processor.captureRing, 0, 50000);
    for (int index = 0; index < 4; ++index)
    {
        length->setValueNotifyingHost (length->convertTo0to1 ((float) index));
        EXPECT_TRUE (processor.isCaptureComplete());
    }
}
