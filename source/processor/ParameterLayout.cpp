/*
 * Builds the parameter layout: float parameters with a 0.01 step, one integer parameter, and
 * choice parameters whose labels and counts come from the ParameterChoices tables, so the layout
 * and the readers share one list.
 */
#include "processor/ParameterIds.h"

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace juce;
    AudioProcessorValueTreeState::ParameterLayout layout;

    auto addFloat = [&layout] (const char* id, const char* name, float min, float max, float def)
    {
        // Every ParameterID has version 0; the range is linear (skew 1.0) and snaps values to
        // steps of 0.01.
        layout.add (std::make_unique<AudioParameterFloat> (ParameterID { id, 0 }, name,
                                                           NormalisableRange<float> (min, max, 0.01f, 1.0f), def));
    };
    auto addChoice = [&layout] (const char* id, const char* name, const StringArray& labels, int defaultIndex)
    {
        layout.add (std::make_unique<AudioParameterChoice> (ParameterID { id, 0 }, name, labels, defaultIndex));
    };

    addFloat (ParameterIds::scaleX, "Scale X", -36.0f, 36.0f, 0.0f);
    addFloat (ParameterIds::scaleY, "Scale Y", -36.0f, 36.0f, 0.0f);
    addFloat (ParameterIds::latencyX, "Latency X", 0.0f, 512.0f, 0.0f);
    addFloat (ParameterIds::latencyY, "Latency Y", 0.0f, 512.0f, 0.0f);
    // Smoothing is an integer parameter from 1 to 100, with 50 as its default.
    layout.add (std::make_unique<AudioParameterInt> (ParameterID { ParameterIds::smoothing, 0 }, "Smoothing", 1, 100, 50));
    // Default indices point into the tables: 1 is Mean, 2 is 64k (65536 samples), 0 is the tfunc
    // view, and for the time window 2 is 2048 samples.
    addChoice (ParameterIds::captureAlgorithm, "Capture Algorithm", ParameterChoices::labels (ParameterChoices::captureAlgorithms), 1);
    addChoice (ParameterIds::captureLength, "Capture Length", ParameterChoices::labels (ParameterChoices::captureLengths), 2);
    addChoice (ParameterIds::visualizationMode, "Visualization Mode", ParameterChoices::labels (ParameterChoices::visualizationModes), 0);
    addChoice (ParameterIds::timeWindow, "Time Window", ParameterChoices::labels (ParameterChoices::timeWindows), 2);
    return layout;
}
