#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

// The newest 131072 X/Y sample pairs. One lock-free writer (the audio thread);
// readers on the message thread detect torn copies through a sequence counter.
class CaptureRingBuffer
{
public:
    static constexpr int defaultCapacity = 1 << 17;

    CaptureRingBuffer();

    // Audio thread. A null x records X = 0 (no sidechain). Float samples widen exactly.
    template <typename Sample>
    void writeBlock (const Sample* x, const Sample* y, int numSamples) noexcept;
    void writeSample (double x, double y) noexcept;

    // Message thread: the newest numSamples pairs, oldest first. True when this call made a
    // clean copy; false when it kept colliding with the writer and gave the last clean copy
    // instead (zeros where there was none), which may be older than the call.
    bool snapshot (double* outX, double* outY, int numSamples) noexcept;

    // Must not overlap a write (hosts never call prepareToPlay during processBlock), but may
    // overlap snapshots: it leaves the readers' last good copy to the readers.
    void reset() noexcept;

    int64_t getTotalWritten() const noexcept { return totalWritten.load (std::memory_order_acquire); }
    int getCapacity() const noexcept { return capacity; }

private:
    // Slots are relaxed atomics: a reader may overlap the writer, and the sequence
    // check discards such a copy, but the overlap itself must not be a data race.
    using Slot = std::atomic<double>;

    bool copyIfConsistent (double* outX, double* outY, int numSamples) noexcept;
    void copyFromLastGood (double* outX, double* outY, int numSamples) const noexcept;

    std::unique_ptr<Slot[]> xHistory;
    std::unique_ptr<Slot[]> yHistory;
    std::atomic<uint64_t> sequence { 0 };
    std::atomic<int> writeIndex { 0 };
    std::atomic<int64_t> totalWritten { 0 };
    const int capacity = defaultCapacity;
    std::unique_ptr<double[]> lastGoodX;
    std::unique_ptr<double[]> lastGoodY;
    std::atomic<int> lastGoodCount { 0 };
    // Bumped by every reset; a reader whose last good copy predates it drops the copy.
    std::atomic<uint64_t> resets { 0 };
    uint64_t lastGoodResets = 0; // readers only
};
