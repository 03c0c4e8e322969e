#pragma once

#include "estimation/TransferFunctionEstimator.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// Parameter IDs. Code names a parameter only through these, so a misspelt name does not compile.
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

// What each choice parameter offers, in index order: its label and what the choice stands for.
// The layout, the editor's combos, the gallery and the command line read these; a choice count
// is always the size of its table.
namespace ParameterChoices
{
    struct Algorithm
    {
        const char* label;
        EstimationAlgorithm algorithm;
    };

    struct SampleCount
    {
        const char* label;
        int samples;
    };

    inline constexpr std::array<Algorithm, 2> captureAlgorithms { { { "ODR", EstimationAlgorithm::ODR },
                                                                    { "Mean", EstimationAlgorithm::Mean } } };
    inline constexpr std::array<SampleCount, 4> captureLengths { { { "16k", 16384 }, { "32k", 32768 },
                                                                   { "64k", 65536 }, { "128k", 131072 } } };
    inline constexpr std::array<const char*, 2> visualizationModes { "tfunc", "time" };
    inline constexpr int timeModeIndex = 1;
    inline constexpr std::array<SampleCount, 5> timeWindows { { { "500", 500 }, { "1k", 1024 }, { "2k", 2048 },
                                                                { "4k", 4096 }, { "8k", 8192 } } };

    inline const char* labelOf (const char* label) noexcept { return label; }
    inline const char* labelOf (const Algorithm& choice) noexcept { return choice.label; }
    inline const char* labelOf (const SampleCount& choice) noexcept { return choice.label; }

    template <typename Choice, size_t count>
    juce::StringArray labels (const std::array<Choice, count>& choices)
    {
        juce::StringArray result;
        for (const auto& choice : choices)
            result.add (labelOf (choice));
        return result;
    }

    // Choices are read from the raw value: rounded, then clamped to the index range.
    inline int indexFromRaw (float raw, int numChoices) noexcept
    {
        const auto rounded = (int) std::lround (juce::jlimit (-1.0e6f, 1.0e6f, std::isfinite (raw) ? raw : 0.0f));
        return juce::jlimit (0, numChoices - 1, rounded);
    }

    // The table's entry that a raw parameter value selects.
    template <typename Choice, size_t count>
    const Choice& fromRaw (const std::array<Choice, count>& choices, float raw) noexcept
    {
        return choices[(size_t) indexFromRaw (raw, (int) count)];
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
