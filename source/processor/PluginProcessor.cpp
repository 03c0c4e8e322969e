/*
 * Runs the measurement: each audio block passes through unchanged, while channel 0 of the
 * sidechain (X) and of the main input (Y) go into the capture ring. The constructor sets up the
 * transfer-function table and a preset library whose write callback serialises that table. Saving
 * and restoring state covers only the parameter tree, and restored bytes are checked before JUCE
 * parses them. The destructor clears the alive token and joins any fit thread before the members
 * are destroyed.
 */
#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "estimation/EstimationGrid.h"
#include "platform/PlatformFolders.h"
#include "platform/ValueTreeBytes.h"
#include "presets/ArtistSettings.h"
#include "presets/PresetCodec.h"
#include "presets/PresetLibrary.h"

namespace
{
    juce::File presetFolderUnder (const juce::File& base)
    {
        return base.getChildFile ("Veltrane").getChildFile ("Transfer Functions");
    }
}

PluginAudioProcessor::PluginAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, &undoManager, "PARAMETERS", createParameterLayout()),
      transferFunction ((size_t) estimation::tableSize)
{
    // Each entry starts at estimation::gridX(i), the X of its own grid point.
    for (int i = 0; i < estimation::tableSize; ++i)
        transferFunction[(size_t) i].store (estimation::gridX (i));

    aliveToken = std::make_shared<std::atomic<bool>> (true);

    // The write callback captures this, which holds up because the processor owns the library.
    presetLibrary = std::make_unique<PresetLibrary> (presetFolderUnder (platform::commonApplicationDataFolder()),
                                                     presetFolderUnder (platform::userApplicationDataFolder()),
                                                     "tfunc",
                                                     [this] (juce::MemoryBlock& block) { serialiseTransferFunction (block); });
}

PluginAudioProcessor::~PluginAudioProcessor()
{
    // The token is cleared before the join, so a fit worker, which gets its own shared copy of the
    // token, can see the processor is going.
    aliveToken->store (false);

    if (fitThread.joinable())
        fitThread.join();

    aliveToken.reset();
}

const juce::String PluginAudioProcessor::getName() const { return "Tarnwell Probe"; }

void PluginAudioProcessor::prepareToPlay (double, int)
{
    // Each prepare empties the ring and zeroes totalWritten, so isCaptureComplete counts only the
    // samples captured since then.
    captureRing.reset();
}

void PluginAudioProcessor::releaseResources() {}

// Audio passes through in place; only channel 0 of each input bus is recorded. The float
// path records without a round trip through a double buffer: widening is exact, so both
// paths capture the same values.
template <typename Sample>
void PluginAudioProcessor::captureBlock (juce::AudioBuffer<Sample>& buffer) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    auto mainInput = getBusBuffer (buffer, true, 0);
    const int numSamples = mainInput.getNumSamples();
    bool connected = false;

    // With no main input channel nothing is recorded, but sidechainConnected is still stored as
    // false.
    if (mainInput.getNumChannels() > 0)
    {
        const Sample* x = nullptr;

        // x stays null unless a second input bus exists and has at least one channel.
        if (getBusCount (true) >= 2)
        {
            auto sidechain = getBusBuffer (buffer, true, 1);
            if (sidechain.getNumChannels() > 0)
            {
                x = sidechain.getReadPointer (0);
                connected = true;
            }
        }

        captureRing.writeBlock (x, mainInput.getReadPointer (0), numSamples);
    }

    // Relaxed order is enough here because the flag is a lone value that nothing else is ordered
    // with.
    sidechainConnected.store (connected, std::memory_order_relaxed);
}

void PluginAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    captureBlock (buffer);
}

void PluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    captureBlock (buffer);
}

bool PluginAudioProcessor::supportsDoublePrecisionProcessing() const { return true; }
double PluginAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool PluginAudioProcessor::acceptsMidi() const { return false; }
bool PluginAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* PluginAudioProcessor::createEditor()
{
    return new PluginProcessorEditor (*this);
}

bool PluginAudioProcessor::hasEditor() const { return true; }
int PluginAudioProcessor::getNumPrograms() { return 1; }
int PluginAudioProcessor::getCurrentProgram() { return 0; }
void PluginAudioProcessor::setCurrentProgram (int) {}

const juce::String PluginAudioProcessor::getProgramName (int)
{
    // A VST3 program list whose program has no name fails host validation.
    return "Default";
}

void PluginAudioProcessor::changeProgramName (int, const juce::String&) {}

void PluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::MemoryOutputStream stream (destData, true);
    parameters.copyState().writeToStream (stream);
}

void PluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // JUCE's reader trusts the counts in the bytes (a forged child count reserves
    // gigabytes) and accepts a truncated tree as a partial one; check first.
    if (data == nullptr || sizeInBytes <= 0 || ! isWellFormedValueTree (data, (size_t) sizeInBytes))
        return;

    auto tree = juce::ValueTree::readFromData (data, (size_t) sizeInBytes);

    // A tree that fails to read leaves the current parameters as they are.
    if (tree.isValid())
        parameters.replaceState (tree);
}

bool PluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Example: a stereo output needs a stereo main input and a sidechain that is either disabled
    // (no channels) or stereo as well; a mono input with a stereo output is refused.
    const auto mainOut = layouts.getMainOutputChannelSet();

    if (mainOut != juce::AudioChannelSet::mono() && mainOut != juce::AudioChannelSet::stereo())
        return false;

    if (layouts.getMainInputChannelSet() != mainOut)
        return false;

    if (layouts.inputBuses.size() > 1)
    {
        const auto& sidechain = layouts.getChannelSet (true, 1);
        if (sidechain.size() > 0 && sidechain != layouts.getMainInputChannelSet())
            return false;
    }

    return true;
}

bool PluginAudioProcessor::isCaptureComplete() const
{
    // Compares the pairs written since the last reset with the chosen length, for example 65536
    // for the default 64k choice.
    return captureRing.getTotalWritten() >= parameterHandles.captureLengthSamples();
}

void PluginAudioProcessor::writeSmoothedBinsToTransferFunction (const std::vector<double>& values)
{
    // Extra values are ignored, and a short vector updates only the leading entries.
    const size_t count = std::min (values.size(), transferFunction.size());

    for (size_t i = 0; i < count; ++i)
        transferFunction[i].exchange (values[i]);

    // The callback is copied into the lambda, so the queued call runs on the message thread with
    // the callback set at this moment.
    if (onTransferFunctionChanged)
        juce::MessageManager::callAsync ([callback = onTransferFunctionChanged] { callback(); });
}

void PluginAudioProcessor::serialiseTransferFunction (juce::MemoryBlock& destination)
{
    // Reset first so that a failed encode leaves an empty block, which saveToFile refuses to
    // write, keeping the old file.
    destination.reset();

    std::vector<double> values (transferFunction.size());
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = transferFunction[i].load();

    auto encoded = encodePreset (values, getArtistName());

    if (encoded.ok)
        destination = std::move (encoded.data);
}

