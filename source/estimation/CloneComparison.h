#pragma once

#include <string>
#include <vector>

// How far a clone (a recording played through a fitted curve) lies from the device's own
// recording of the same input, sample for sample after latency alignment.

// Channels of one recording, each of the same length.
using ChannelSignals = std::vector<std::vector<double>>;

struct CloneComparison
{
    bool valid = false;
    std::string error; // why not, when valid is false

    // The one gain g that minimises the sum of (device - g * clone)^2 over every channel.
    double gain = 0.0;
    // 10 log10 of sum (device - g * clone)^2 / sum device^2.
    double errorToSignalDb = 0.0;

    // The same figure within the first harmonic band only: the octave from f0/sqrt(2) to
    // f0*sqrt(2) around f0, the strongest frequency (20 Hz or above) in the input's power
    // spectrum. It holds f0 and no other harmonic of it, so a static curve's error, which
    // lands in the harmonics, barely shows here, while a device with memory (filters,
    // time constants) differs here too. Measured on Hann-windowed blocks of up to 65536
    // samples with half overlap, with its own least-squares gain.
    double fundamentalHz = 0.0;
    double bandLowHz = 0.0, bandHighHz = 0.0;
    double bandGain = 0.0;
    double bandErrorToSignalDb = 0.0;
};

// input: the signal played into the device and the clone (any channel count, used only to
// find f0). clone and device: as many channels as each other, channel for channel of equal
// length. Invalid for a silent device or input, mismatched channels, non-finite samples or
// fewer than 64 samples.
CloneComparison compareCloneWithDevice (const ChannelSignals& input, const ChannelSignals& clone,
                                        const ChannelSignals& device, double sampleRate);
