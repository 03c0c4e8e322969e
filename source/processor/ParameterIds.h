#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Parameter IDs and the sample counts that the choice parameters stand for.
namespace ParameterIds
{
    inline constexpr const char* scaleX = "scaleX";
    inline constexpr const char* scaleY = "scaleY";
    inline constexpr const char* latencyX = "latencyX";
    inline constexpr const char* latencyY = "latencyY";
    inline constexpr const char* smoothing = "smoothing";
    inline constexpr const char* captureAlgorithm = "captureAlgorithm";
    inline constexpr const char* captureLength = "captureLength";
    inline constexpr const char* visualizationMode = "visualizationMode";
    inline constexpr const char* timeWindow = "timeWindow";
}

namespace ParameterChoices
{
    inline constexpr int captureLengthSamples[] = { 16384, 32768, 65536, 131072 };
    inline constexpr int timeWindowSamples[] = { 500, 1024, 2048, 4096, 8192 };

    // Choices are read from the raw value: rounded, then clamped to the index range.
    inline int indexFromRaw (float raw, int numChoices) noexcept
    {
        const auto rounded = (int) std::lround (juce::jlimit (-1.0e6f, 1.0e6f, std::isfinite (raw) ? raw : 0.0f));
        return juce::jlimit (0, numChoices - 1, rounded);
    }

    inline int index (const juce::AudioProcessorValueTreeState& state, const char* id, int numChoices) noexcept
    {
        if (auto* raw = state.getRawParameterValue (id))
            return indexFromRaw (raw->load(), numChoices);
        return 0;
    }

    inline int captureLength (const juce::AudioProcessorValueTreeState& state) noexcept
    {
        return captureLengthSamples[index (state, ParameterIds::captureLength, 4)];
    }

    inline int timeWindow (const juce::AudioProcessorValueTreeState& state) noexcept
    {
        return timeWindowSamples[index (state, ParameterIds::timeWindow, 5)];
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
