#include "processor/CaptureRingBuffer.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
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

    // Pairs (i, -i) with i rising by one, after leading zeros only (a ring not yet full).
    bool isRunOfPairs (const std::vector<double>& x, const std::vector<double>& y)
    {
        size_t first = 0;
        while (first < x.size() && x[first] == 0.0 && y[first] == 0.0)
            ++first;

        for (size_t i = first; i < x.size(); ++i)
            if (y[i] != -x[i] || (i > first && x[i] != x[i - 1] + 1.0))
                return false;
        return true;
    }

    // Snapshots of n pairs while `more` says so, stopping at the first torn one. Counts those that
    // carried data: a snapshot that always fell back to zeros would never be torn.
    struct SnapshotRun
    {
        int taken = 0, withData = 0;
        bool torn = false;
    };

    // The lengths are asked in turn, as a display switching windows would; `seen` gets each
    // snapshot's newest pair.
    SnapshotRun takeSnapshotsWhile (CaptureRingBuffer& ring, std::vector<int> lengths,
                                    const std::function<bool (int taken)>& more,
                                    const std::function<void (int taken, double newestX)>& seen = {})
    {
        std::vector<double> x, y;
        SnapshotRun run;
        while (more (run.taken))
        {
            const auto n = (size_t) lengths[(size_t) run.taken % lengths.size()];
            x.assign (n, 0.0);
            y.assign (n, 0.0);
            ring.snapshot (x.data(), y.data(), (int) n);
            ++run.taken;
            if (! isRunOfPairs (x, y))
            {
                run.torn = true;
                break;
            }
            run.withData += x.back() != 0.0 ? 1 : 0;
            if (seen)
                seen (run.taken, x.back());
        }
        return run;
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
            // Now and then a gap a whole snapshot fits into, as between audio blocks.
            if ((next & 255) < 2)
                std::this_thread::sleep_for (std::chrono::microseconds (50));
        }
    });

    // The display asks for different lengths in turn; whatever it gets, a later snapshot never
    // ends on an older pair than an earlier one.
    double newest = 0.0;
    const auto run = takeSnapshotsWhile (ring, { 4096, 1000, 4096, 37 }, [] (int taken) { return taken < 3000; },
                                         [&] (int taken, double newestX)
                                         {
                                             EXPECT_GE (newestX, newest) << "snapshot " << taken << " went back in time";
                                             newest = std::max (newest, newestX);
                                         });
    stop.store (true);
    writer.join();
    EXPECT_FALSE (run.torn) << "snapshot " << run.taken << " is torn";
    EXPECT_GT (written.load(), 1);
    EXPECT_GT (run.withData, 0);
}

// prepareToPlay may reset the ring on any thread while the message thread takes snapshots
// (never during a write: the host's thread resets, then writes). Runs under ThreadSanitizer too.
TEST (CaptureRingBuffer, ResetDuringSnapshotsNeverTearsThem)
{
    CaptureRingBuffer ring;
    std::atomic<bool> stop { false };

    std::thread host ([&]
    {
        for (int64_t round = 1; round <= 400; ++round)
        {
            ring.reset();
            // Each round's pairs start far from the last round's, so a mix of rounds is a gap.
            for (int block = 0; block < 40; ++block)
                writePairs (ring, round * 1000000 + block * 256, 256);
        }
        stop.store (true);
    });

    // A hundred more once the host is done: under ThreadSanitizer's slow writes every snapshot
    // taken meanwhile may fall back, and those after must carry data.
    int takenWhenDone = -1;
    const auto run = takeSnapshotsWhile (ring, { 8192 }, [&] (int taken)
    {
        if (! stop.load())
            return true;
        if (takenWhenDone < 0)
            takenWhenDone = taken;
        return taken < takenWhenDone + 100;
    });
    stop.store (true);
    host.join();
    EXPECT_FALSE (run.torn) << "snapshot " << run.taken << " is torn";
    EXPECT_GT (run.withData, 0);

    // After the last reset and its writes, no earlier round shows through.
    std::vector<double> x (8192), y (8192);
    ring.snapshot (x.data(), y.data(), 8192);
    EXPECT_EQ (x.back(), 400.0 * 1000000 + 40 * 256 - 1);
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

// A whole-ring copy takes far longer than one small block: under a writer that never pauses the
// copy collides, and the snapshot must say that what it gives is the last clean copy.
TEST (CaptureRingBuffer, SnapshotSaysWhetherItsCopyIsFresh)
{
    CaptureRingBuffer ring;
    const int n = ring.getCapacity();
    writePairs (ring, 1, n);
    std::vector<double> clean ((size_t) n), cleanY ((size_t) n);
    ASSERT_TRUE (ring.snapshot (clean.data(), cleanY.data(), n));
    EXPECT_EQ (clean.back(), (double) n);

    std::atomic<bool> stop { false };
    std::thread writer ([&]
    {
        for (int64_t next = n + 1; ! stop.load(); next += 32)
            writePairs (ring, next, 32);
    });

    std::vector<double> x ((size_t) n), y ((size_t) n);
    int fallbacks = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (fallbacks < 3 && juce::Time::getMillisecondCounter() < deadline)
    {
        if (ring.snapshot (x.data(), y.data(), n))
        {
            // A clean copy: consecutive pairs, newer than the last, and the fallback from now on.
            for (int i = 1; i < n; ++i)
                ASSERT_EQ (x[(size_t) i], x[(size_t) i - 1] + 1.0) << i;
            ASSERT_GE (x.front(), clean.front());
            clean = x;
        }
        else
        {
            ++fallbacks;
            ASSERT_EQ (x, clean);
        }
    }

    stop.store (true);
    writer.join();
    EXPECT_EQ (fallbacks, 3);
}
