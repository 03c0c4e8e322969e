// The bytes a host hands back as the plug-in's state.
#include "FuzzChecks.h"
#include "FuzzTarget.h"

#include "processor/PluginProcessor.h"

namespace
{
    // Never destroyed: JUCE must not be torn down by static destructors at exit.
    juce::ScopedJuceInitialiser_GUI* juceLifetime = nullptr;
    PluginAudioProcessor* processor = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juceLifetime = new juce::ScopedJuceInitialiser_GUI();
    processor = new PluginAudioProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    requireHandled (fuzzing::checkStateBytes (*processor, data, size));
    return 0;
}
