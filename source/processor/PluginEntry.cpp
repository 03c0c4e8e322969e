// The VST3 wrapper's factory. Compiled into the plug-in only, so that other programs
// linking the core library (tests, tools, a test device plug-in) can define their own.
#include "processor/PluginProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginAudioProcessor();
}
