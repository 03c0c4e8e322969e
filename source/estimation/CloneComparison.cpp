/*
 * Scores how closely a clone matches the device's recording of the same input. First it finds one
 * least-squares gain across all channels and turns the leftover error into a dB ratio. Next it
 * takes f0 from the input's averaged power spectrum and repeats the gain and error fit inside the
 * octave band around f0. The band figures come from Hann-windowed FFT blocks, with clone and
 * device packed into one complex transform per block. Each check that fails returns at once
 * through fail, which leaves valid false and sets error.
 */
#include "estimation/CloneComparison.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr std::size_t longestBlock = 65536;
constexpr std::size_t shortestSignal = 64;
constexpr double lowestFundamental = 20.0;
// A perfect match would be -infinity dB, which no report can carry.
constexpr double floorDb = -200.0;

using Complex = std::complex<double>;

// Rounding can push the error slightly below zero; clamping it to 0 gives log10(0) = -infinity,
// which the max then replaces with floorDb. Callers pass a nonzero signal.
double ratioDb (double error, double signal)
{
    return std::max (floorDb, 10.0 * std::log10 (std::max (error, 0.0) / signal));
}

// In-place radix-2 FFT (size a power of two), e^(-i...) convention.
class Fft
{
public:
    // Twiddle k is e^(-2πik/n), and only n/2 of them are needed; for n = 8 their angles are 0,
    // -π/4, -π/2 and -3π/4.
    explicit Fft (std::size_t size) : n (size), twiddles (size / 2)
    {
        for (std::size_t k = 0; k < n / 2; ++k)
            twiddles[k] = std::polar (1.0, -2.0 * pi * (double) k / (double) n);
    }

    void transform (std::vector<Complex>& a) const
    {
        // Bit-reversal permutation: j is the bit-reverse of i, kept by adding one from the top bit
        // down. Swapping only when i < j moves each pair once.
        for (std::size_t i = 1, j = 0; i < n; ++i)
        {
            std::size_t bit = n >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap (a[i], a[j]);
        }
        for (std::size_t len = 2; len <= n; len <<= 1)
        {
            const std::size_t step = n / len, half = len / 2;
            for (std::size_t start = 0; start < n; start += len)
                for (std::size_t k = 0; k < half; ++k)
                {
                    // A stage of length len uses every step-th twiddle; for n = 8 and len = 4 that
                    // is twiddles 0 and 2.
                    const Complex u = a[start + k], v = a[start + k + half] * twiddles[k * step];
                    a[start + k] = u + v;
                    a[start + k + half] = u - v;
                }
        }
    }

private:
    std::size_t n;
    std::vector<Complex> twiddles;
};

// Hann-windowed blocks of blockSize samples with half overlap, the last one zero-padded;
// the periodic Hann window makes the blocks' weights add up to one along the signal.
// Calls visit (spectrum) for every block of a and b packed as a + i b.
template <typename Visit>
void forEachBlock (const std::vector<double>& a, const std::vector<double>* b, std::size_t blockSize, const Fft& fft,
                   Visit&& visit)
{
    std::vector<double> window (blockSize);
    for (std::size_t i = 0; i < blockSize; ++i)
        window[i] = 0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) blockSize);

    std::vector<Complex> z (blockSize);
    const std::size_t n = a.size();
    // Blocks start every half block, and the loop stops after the first block that reaches the
    // end. A 100-sample signal in 128-sample blocks therefore gives one block, starting at 0.
    for (std::size_t start = 0;; start += blockSize / 2)
    {
        for (std::size_t i = 0; i < blockSize; ++i)
        {
            const std::size_t at = start + i;
            // Samples past the end are zero. With b null, the imaginary part is 0, so a is
            // transformed alone.
            z[i] = at < n ? Complex (a[at], b != nullptr ? (*b)[at] : 0.0) * window[i] : Complex();
        }
        fft.transform (z);
        visit (z);
        if (start + blockSize >= n)
            break;
    }
}

// The smallest power of two that is at least length, kept between 64 and 65536; 1000 gives 1024,
// and anything longer than 65536 gives 65536.
std::size_t blockSizeFor (std::size_t length)
{
    std::size_t size = 64;
    while (size < length && size < longestBlock)
        size <<= 1;
    return size;
}

bool allFinite (const ChannelSignals& signals)
{
    for (const auto& channel : signals)
        for (double v : channel)
            if (! std::isfinite (v))
                return false;
    return true;
}
} // namespace

CloneComparison compareCloneWithDevice (const ChannelSignals& input, const ChannelSignals& clone,
                                        const ChannelSignals& device, double sampleRate)
{
    CloneComparison result;
    // Sets the error on result and returns a copy of it, so valid stays false.
    auto fail = [&result] (const char* why)
    {
        result.error = why;
        return result;
    };

    if (clone.empty() || clone.size() != device.size() || input.empty())
        return fail ("the clone and the device recording differ in channels");
    for (std::size_t c = 0; c < clone.size(); ++c)
        if (clone[c].size() != device[c].size())
            return fail ("the clone and the device recording differ in length");
    if (clone.front().size() < shortestSignal || input.front().size() < shortestSignal)
        return fail ("the recordings are too short to compare");
    if (! (sampleRate > 0.0) || ! allFinite (input) || ! allFinite (clone) || ! allFinite (device))
        return fail ("the recordings hold samples that are not finite");

    // One gain over the whole signal.
    double cc = 0.0, dd = 0.0, cd = 0.0;
    for (std::size_t c = 0; c < clone.size(); ++c)
        for (std::size_t i = 0; i < clone[c].size(); ++i)
        {
            cc += clone[c][i] * clone[c][i];
            dd += device[c][i] * device[c][i];
            cd += clone[c][i] * device[c][i];
        }
    if (dd == 0.0)
        return fail ("the device recording is silent");
    // cd/cc is the g that minimises sum (d - g c)^2. A silent clone gets gain 0, so error equals
    // dd and the ratio is 0 dB.
    result.gain = cc > 0.0 ? cd / cc : 0.0;
    double error = 0.0;
    for (std::size_t c = 0; c < clone.size(); ++c)
        for (std::size_t i = 0; i < clone[c].size(); ++i)
        {
            const double e = device[c][i] - result.gain * clone[c][i];
            error += e * e;
        }
    result.errorToSignalDb = ratioDb (error, dd);

    // f0: the strongest bin of the input's averaged power spectrum from 20 Hz up.
    const std::size_t inputBlock = blockSizeFor (input.front().size());
    const Fft inputFft (inputBlock);
    std::vector<double> power (inputBlock / 2 + 1, 0.0);
    for (const auto& channel : input)
        forEachBlock (channel, nullptr, inputBlock, inputFft, [&power] (const std::vector<Complex>& spectrum)
                      {
                          for (std::size_t k = 0; k < power.size(); ++k)
                              power[k] += std::norm (spectrum[k]);
                      });
    const double inputBinHz = sampleRate / (double) inputBlock;
    // The first bin at or above 20 Hz; at 48000 Hz with 65536-sample blocks a bin is about 0.732
    // Hz, so this is bin 28. It is clamped to the top bin.
    const auto lowest = std::min (power.size() - 1, (std::size_t) std::ceil (lowestFundamental / inputBinHz));
    const auto strongest = std::max_element (power.begin() + (std::ptrdiff_t) lowest, power.end());
    if (*strongest <= 0.0)
        return fail ("the input is silent");
    // f0 is accurate only to one bin of inputBinHz.
    result.fundamentalHz = (double) (strongest - power.begin()) * inputBinHz;
    const double nyquist = 0.5 * sampleRate;
    result.bandLowHz = std::min (result.fundamentalHz / std::sqrt (2.0), nyquist);
    result.bandHighHz = std::min (result.fundamentalHz * std::sqrt (2.0), nyquist);

    // The band's error with a gain of its own, from cross spectra: with C and D the clone's
    // and the device's spectra, sum |D - gC|^2 = DD - 2g Re(C*D) + g^2 CC.
    const std::size_t block = blockSizeFor (clone.front().size());
    const Fft fft (block);
    const double binHz = sampleRate / (double) block;
    // If the band is narrower than one bin, firstBin can exceed lastBin. The loop then adds
    // nothing, and the bandDD check fails.
    const auto firstBin = (std::size_t) std::ceil (result.bandLowHz / binHz);
    const auto lastBin = std::min (block / 2, (std::size_t) std::floor (result.bandHighHz / binHz));
    double bandCC = 0.0, bandDD = 0.0, bandCD = 0.0;
    for (std::size_t c = 0; c < clone.size(); ++c)
        forEachBlock (clone[c], &device[c], block, fft, [&] (const std::vector<Complex>& z)
                      {
                          for (std::size_t k = firstBin; k <= lastBin; ++k)
                          {
                              // Unpack the two real signals' spectra from z = clone + i device.
                              const Complex zk = z[k], zm = std::conj (z[(block - k) % block]);
                              const Complex ck = 0.5 * (zk + zm);
                              const Complex dk = Complex (0.0, -0.5) * (zk - zm);
                              bandCC += std::norm (ck);
                              bandDD += std::norm (dk);
                              bandCD += (std::conj (ck) * dk).real();
                          }
                      });
    if (bandDD == 0.0)
        return fail ("the device recording has nothing in the first harmonic band");
    result.bandGain = bandCC > 0.0 ? bandCD / bandCC : 0.0;
    // With bandGain = CD/CC this works out to DD - CD^2/CC, the least error any single gain can
    // reach in the band.
    const double bandError = bandDD - 2.0 * result.bandGain * bandCD + result.bandGain * result.bandGain * bandCC;
    result.bandErrorToSignalDb = ratioDb (bandError, bandDD);

    result.valid = true;
    return result;
}
