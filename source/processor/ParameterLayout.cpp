#include "processor/ParameterIds.h"

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace juce;
    AudioProcessorValueTreeState::ParameterLayout layout;

    auto addFloat = [&layout] (const char* id, const char* name, float min, float max, float def)
    {
        layout.add (std::make_unique<AudioParameterFloat> (ParameterID { id, 0 }, name,
                                                           NormalisableRange<float> (min, max, 0.01f, 1.0f), def));
    };

    addFloat (ParameterIds::scaleX, "Scale X", -36.0f, 36.0f, 0.0f);
    addFloat (ParameterIds::scaleY, "Scale Y", -36.0f, 36.0f, 0.0f);
    addFloat (ParameterIds::latencyX, "Latency X", 0.0f, 512.0f, 0.0f);
    addFloat (ParameterIds::latencyY, "Latency Y", 0.0f, 512.0f, 0.0f);
    layout.add (std::make_unique<AudioParameterInt> (ParameterID { ParameterIds::smoothing, 0 }, "Smoothing", 1, 100, 50));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { ParameterIds::captureAlgorithm, 0 }, "Capture Algorithm",
                                                        StringArray { "ODR", "Mean" }, 1));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { ParameterIds::captureLength, 0 }, "Capture Length",
                                                        StringArray { "16k", "32k", "64k", "128k" }, 2));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { ParameterIds::visualizationMode, 0 }, "Visualization Mode",
                                                        StringArray { "tfunc", "time" }, 0));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { ParameterIds::timeWindow, 0 }, "Time Window",
                                                        StringArray { "500", "1k", "2k", "4k", "8k" }, 2));
    return layout;
}
