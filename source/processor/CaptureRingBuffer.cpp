/*
 * Keeps a fixed ring of the newest X/Y pairs, written by one audio thread and read by
 * message-thread readers, guarded by a sequence counter. A write makes the counter odd, stores the
 * slots, advances writeIndex and totalWritten, then makes it even again. A reader keeps a copy
 * only if the counter was even and unchanged across it, tries up to three times, and otherwise
 * falls back to its own last clean copy. reset() follows the same odd/even protocol and bumps a
 * reset count so that readers drop their stale copy.
 */
#include "processor/CaptureRingBuffer.h"

#include <algorithm>
#include <cstring>

// All four arrays are allocated at full capacity here, so writes and snapshots never allocate; the
// last-good arrays start zeroed.
CaptureRingBuffer::CaptureRingBuffer()
    : xHistory (new Slot[(size_t) defaultCapacity]),
      yHistory (new Slot[(size_t) defaultCapacity]),
      lastGoodX (new double[(size_t) defaultCapacity]()),
      lastGoodY (new double[(size_t) defaultCapacity]())
{
    // Before C++20 new Slot[] leaves the atomics' values unspecified, so each one is stored
    // explicitly.
    for (int i = 0; i < capacity; ++i)
    {
        xHistory[(size_t) i].store (0.0, std::memory_order_relaxed);
        yHistory[(size_t) i].store (0.0, std::memory_order_relaxed);
    }
}

template <typename Sample>
void CaptureRingBuffer::writeBlock (const Sample* x, const Sample* y, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // Only the writer changes the counter here, so relaxed operations suffice; s is even between
    // writes and s + 1 marks a write in progress.
    const auto s = sequence.load (std::memory_order_relaxed);
    sequence.store (s + 1, std::memory_order_relaxed);
    // Orders the odd counter before the slot stores, as a reader sees them.
    std::atomic_thread_fence (std::memory_order_release);

    int index = writeIndex.load (std::memory_order_relaxed);

    for (int i = 0; i < numSamples; ++i)
    {
        xHistory[(size_t) index].store (x != nullptr ? (double) x[i] : 0.0, std::memory_order_relaxed);
        yHistory[(size_t) index].store ((double) y[i], std::memory_order_relaxed);
        if (++index == capacity)
            index = 0;
    }

    writeIndex.store (index, std::memory_order_relaxed);
    totalWritten.fetch_add (numSamples, std::memory_order_relaxed);
    // This release store publishes the slot, index and count updates, so a reader that sees s + 2
    // both before and after its copy has whole blocks.
    sequence.store (s + 2, std::memory_order_release);
}

template void CaptureRingBuffer::writeBlock<double> (const double*, const double*, int) noexcept;
template void CaptureRingBuffer::writeBlock<float> (const float*, const float*, int) noexcept;

void CaptureRingBuffer::writeSample (double x, double y) noexcept
{
    writeBlock (&x, &y, 1);
}

bool CaptureRingBuffer::copyIfConsistent (double* outX, double* outY, int n) noexcept
{
    const auto s1 = sequence.load (std::memory_order_acquire);

    if ((s1 & 1u) != 0)
        return false;

    // start is the oldest of the n newest pairs, and adding capacity keeps the sum non-negative.
    // Example: capacity 131072, writeIndex 100 and n 1000 give start 130172, then 900 pairs from
    // the tail and 100 from slot 0.
    const int start = (capacity - n + writeIndex.load (std::memory_order_relaxed)) % capacity;
    const int first = std::min (n, capacity - start);

    for (int i = 0; i < first; ++i)
    {
        outX[i] = xHistory[(size_t) (start + i)].load (std::memory_order_relaxed);
        outY[i] = yHistory[(size_t) (start + i)].load (std::memory_order_relaxed);
    }

    for (int i = first; i < n; ++i)
    {
        outX[i] = xHistory[(size_t) (i - first)].load (std::memory_order_relaxed);
        outY[i] = yHistory[(size_t) (i - first)].load (std::memory_order_relaxed);
    }

    // The slot loads must complete before the counter is read again.
    std::atomic_thread_fence (std::memory_order_acquire);
    // An unchanged even counter means no write began or ended during the copy.
    return sequence.load (std::memory_order_relaxed) == s1;
}

void CaptureRingBuffer::copyFromLastGood (double* outX, double* outY, int n) const noexcept
{
    // The newest pairs of the last good copy, whatever its length: at the end, zeros before them.
    const int have = lastGoodCount.load (std::memory_order_relaxed);
    const int m = std::min (n, have);
    std::fill (outX, outX + (n - m), 0.0);
    std::fill (outY, outY + (n - m), 0.0);
    // Example: have 4096 and n 8192 give m 4096, so the first 4096 outputs are zeros and the last
    // 4096 are the whole last copy.
    std::memcpy (outX + (n - m), lastGoodX.get() + (have - m), sizeof (double) * (size_t) m);
    std::memcpy (outY + (n - m), lastGoodY.get() + (have - m), sizeof (double) * (size_t) m);
}

bool CaptureRingBuffer::snapshot (double* outX, double* outY, int n) noexcept
{
    if (outX == nullptr || outY == nullptr || n <= 0)
        return false;

    // Clamping to capacity keeps n within the last-good arrays, which are capacity long.
    n = std::min (n, capacity);

    // The last good copy belongs to the readers; a reset (on the host's thread) only marks it stale.
    const auto resetsNow = resets.load (std::memory_order_acquire);
    if (resetsNow != lastGoodResets)
    {
        lastGoodCount.store (0, std::memory_order_relaxed);
        lastGoodResets = resetsNow;
    }

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        // An odd counter means a write is under way. A last copy that is long enough is returned
        // at once instead of retrying; otherwise the loop tries again.
        if ((sequence.load (std::memory_order_acquire) & 1u) != 0)
        {
            if (lastGoodCount.load (std::memory_order_relaxed) >= n)
            {
                copyFromLastGood (outX, outY, n);
                return false;
            }
            continue;
        }

        if (copyIfConsistent (outX, outY, n))
        {
            std::memcpy (lastGoodX.get(), outX, sizeof (double) * (size_t) n);
            std::memcpy (lastGoodY.get(), outY, sizeof (double) * (size_t) n);
            lastGoodCount.store (n, std::memory_order_relaxed);
            return true;
        }
    }

    copyFromLastGood (outX, outY, n);
    return false;
}

void CaptureRingBuffer::reset() noexcept
{
    const auto s = sequence.load (std::memory_order_relaxed);
    sequence.store (s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    for (int i = 0; i < capacity; ++i)
    {
        xHistory[(size_t) i].store (0.0, std::memory_order_relaxed);
        yHistory[(size_t) i].store (0.0, std::memory_order_relaxed);
    }

    writeIndex.store (0, std::memory_order_relaxed);
    totalWritten.store (0, std::memory_order_relaxed);
    resets.fetch_add (1, std::memory_order_release);
    sequence.store (s + 2, std::memory_order_release);
}
