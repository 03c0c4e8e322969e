#pragma once

#include "processor/ParameterIds.h"

#include <atomic>

// Every parameter looked up once, when the processor is built: the parameter object (for
// attachments and host notifications) and the raw value the state keeps (readable on any thread).
// An ID the state does not know stops construction with std::logic_error naming it, so a layout
// that drifts from the IDs fails at once instead of reading a silent default.
class ParameterHandles
{
public:
    struct Handle
    {
        juce::RangedAudioParameter& parameter;
        std::atomic<float>& raw;

        float get() const noexcept { return raw.load(); }

        // Sets the plain (not normalised) value as a host or a user would, notifying listeners.
        void set (float plainValue) const;

        // The same as one complete edit gesture, so that host automation and undo record it.
        void setAsOneGesture (float plainValue) const;
    };

    explicit ParameterHandles (juce::AudioProcessorValueTreeState& state);

    const Handle scaleX, scaleY, latencyX, latencyY, smoothing;
    const Handle captureAlgorithm, captureLength, visualizationMode, timeWindow;

    // The choices, read from the raw values (rounded, clamped to the table).
    EstimationAlgorithm algorithm() const noexcept;
    int captureLengthSamples() const noexcept;
    bool isTimeMode() const noexcept;
    int timeWindowSamples() const noexcept;
};
