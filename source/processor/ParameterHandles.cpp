/*
 * Binds each parameter ID to its parameter object and to the state's raw atomic value, once, at
 * construction. The choice getters turn raw values into table entries through ParameterChoices.
 */
#include "processor/ParameterHandles.h"

#include <stdexcept>

namespace
{
    ParameterHandles::Handle find (juce::AudioProcessorValueTreeState& state, const char* id)
    {
        // Both lookups must succeed. A missing ID throws std::logic_error naming the ID, which
        // fails construction of the whole handle set.
        auto* parameter = state.getParameter (id);
        auto* raw = state.getRawParameterValue (id);
        if (parameter == nullptr || raw == nullptr)
            throw std::logic_error (std::string ("the parameter layout has no \"") + id + "\"");
        return { *parameter, *raw };
    }
}

void ParameterHandles::Handle::set (float plainValue) const
{
    // setValueNotifyingHost takes a normalised value, so the plain value is first mapped into the
    // parameter's 0..1 range.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
}

void ParameterHandles::Handle::setAsOneGesture (float plainValue) const
{
    // The begin and end calls bracket the single set, so the host sees one complete gesture.
    parameter.beginChangeGesture();
    set (plainValue);
    parameter.endChangeGesture();
}

ParameterHandles::ParameterHandles (juce::AudioProcessorValueTreeState& state)
    : scaleX (find (state, ParameterIds::scaleX)),
      scaleY (find (state, ParameterIds::scaleY)),
      latencyX (find (state, ParameterIds::latencyX)),
      latencyY (find (state, ParameterIds::latencyY)),
      smoothing (find (state, ParameterIds::smoothing)),
      captureAlgorithm (find (state, ParameterIds::captureAlgorithm)),
      captureLength (find (state, ParameterIds::captureLength)),
      visualizationMode (find (state, ParameterIds::visualizationMode)),
      timeWindow (find (state, ParameterIds::timeWindow))
{
}

EstimationAlgorithm ParameterHandles::algorithm() const noexcept
{
    return ParameterChoices::fromRaw (ParameterChoices::captureAlgorithms, captureAlgorithm.get()).algorithm;
}

int ParameterHandles::captureLengthSamples() const noexcept
{
    return ParameterChoices::fromRaw (ParameterChoices::captureLengths, captureLength.get()).samples;
}

bool ParameterHandles::isTimeMode() const noexcept
{
    // Only the index is compared; for example a raw value of 0.6 rounds to 1, the time mode index.
    return ParameterChoices::indexFromRaw (visualizationMode.get(), (int) ParameterChoices::visualizationModes.size())
        == ParameterChoices::timeModeIndex;
}

int ParameterHandles::timeWindowSamples() const noexcept
{
    return ParameterChoices::fromRaw (ParameterChoices::timeWindows, timeWindow.get()).samples;
}
