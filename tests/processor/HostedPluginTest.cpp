// The built VST3 bundle, loaded through JUCE's VST3 hosting as a DAW would load it.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
    class HostedPlugin : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            juce::String error;
            // The loader reports its reason through error, which is attached to the failure
            // message if no instance comes back; each test gets a fresh instance set up at 48 kHz
            // with 512-sample blocks.
            plugin = testing_support::loadVst3 (testing_support::builtBundlePath(), 48000.0, 512, error);
            ASSERT_NE (plugin, nullptr) << error;
        }

        // Looks parameters up by host-visible name (up to 100 characters) rather than by ID, since
        // that is all a host sees; the first match wins, and nullptr comes back when no name
        // matches.
        juce::AudioProcessorParameter* param (const juce::String& name)
        {
            for (auto* p : plugin->getParameters())
                if (p->getName (100) == name)
                    return p;
            return nullptr;
        }

        // Changes layout and precision only while the plugin is released, then prepares again,
        // fills random input, and requires three processed blocks to reproduce the input bit for
        // bit on every output channel.
        template <typename T>
        void checkPassThrough (int blockSize, bool withSidechain)
        {
            // Tags each failure with its run; a T of size 8 is reported as double, for example
            // "double block 7 with sidechain".
            SCOPED_TRACE (juce::String (sizeof (T) == 8 ? "double" : "float") + " block " + juce::String (blockSize)
                          + (withSidechain ? " with sidechain" : " without sidechain"));
            plugin->releaseResources();
            auto layout = plugin->getBusesLayout();
            // Input bus 1 is the sidechain, so disabling it leaves only the main stereo input.
            layout.inputBuses.getReference (1) = withSidechain ? juce::AudioChannelSet::stereo()
                                                               : juce::AudioChannelSet::disabled();
            ASSERT_TRUE (plugin->setBusesLayout (layout));
            plugin->setProcessingPrecision (sizeof (T) == 8 ? juce::AudioProcessor::doublePrecision
                                                            : juce::AudioProcessor::singlePrecision);
            // jmax keeps the prepared block size at least 1, so the zero-sample case prepares with
            // 1 and then processes an empty buffer.
            plugin->prepareToPlay (48000.0, juce::jmax (1, blockSize));

            // With a stereo sidechain there are 4 input channels against 2 outputs, so the buffer
            // has 4 channels; without it, 2.
            const int channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
            juce::AudioBuffer<T> buffer (channels, blockSize);
            // Seeding with the block size gives each size its own input that is the same on every
            // run.
            juce::Random random (blockSize);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, (T) (random.nextDouble() * 2.0 - 1.0) * (T) 0.987654321);

            juce::AudioBuffer<T> original (buffer);
            juce::MidiBuffer midi;
            // The input is restored before each repeat, so the second and third blocks show that
            // nothing carried over from earlier blocks changes the output.
            for (int rep = 0; rep < 3; ++rep)
            {
                buffer.makeCopyOf (original);
                plugin->processBlock (buffer, midi);
                // Only output channels are compared; the sidechain channels of the buffer are not
                // checked.
                for (int ch = 0; ch < plugin->getTotalNumOutputChannels(); ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i)) << "ch " << ch << " i " << i;
            }
        }

        std::unique_ptr<juce::AudioPluginInstance> plugin;
    };
}

TEST_F (HostedPlugin, IdentityAndBuses)
{
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "Tarnwell Probe");
    EXPECT_EQ (description.manufacturerName, "Veltrane");
    EXPECT_EQ (description.version, "0.1.0");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_TRUE (description.category.contains ("Fx"));
    EXPECT_TRUE (plugin->supportsDoublePrecisionProcessing());
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());

    // The plugin exposes two input buses (main and sidechain) and one output bus, and the checks
    // below address them by these indices.
    ASSERT_EQ (plugin->getBusCount (true), 2);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (true, 1)->getName(), "Sidechain");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getBus (true, 1)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
}

TEST_F (HostedPlugin, LayoutsAcceptedAndRefused)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in, side, out; bool accepted; const char* what; };
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), Set::stereo(), true, "stereo" },
        { Set::mono(), Set::mono(), Set::mono(), true, "mono" },
        { Set::stereo(), Set::disabled(), Set::stereo(), true, "sidechain disabled" },
        { Set::stereo(), Set::mono(), Set::stereo(), false, "sidechain mismatch" },
        { Set::mono(), Set::stereo(), Set::stereo(), false, "input differs from output" },
    };

    for (const auto& c : cases)
    {
        // Each layout is built from scratch with the main input first and the sidechain second,
        // matching the bus order.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.inputBuses.add (c.side);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted) << c.what;
    }

    // Enabling and disabling the sidechain as a host does.
    EXPECT_TRUE (plugin->getBus (true, 1)->enable (false));
    EXPECT_FALSE (plugin->getBus (true, 1)->isEnabled());
    EXPECT_TRUE (plugin->getBus (true, 1)->enable (true));
    EXPECT_TRUE (plugin->getBus (true, 1)->isEnabled());
    // Re-enabling brings the sidechain back at its stereo default of 2 channels.
    EXPECT_EQ (plugin->getChannelCountOfBus (true, 1), 2);
}

TEST_F (HostedPlugin, ParametersAsTheHostSeesThem)
{
    struct Expected { const char* name; const char* minText; const char* maxText; const char* defaultText; };
    const Expected expected[] = {
        { "Scale X", "-36.00", "36.00", "0.00" },
        { "Scale Y", "-36.00", "36.00", "0.00" },
        { "Latency X", "0.00", "512.00", "0.00" },
        { "Latency Y", "0.00", "512.00", "0.00" },
        { "Smoothing", "1", "100", "50" },
        { "Capture Algorithm", "ODR", "Mean", "Mean" },
        { "Capture Length", "16k", "128k", "64k" },
        { "Visualization Mode", "tfunc", "time", "tfunc" },
        { "Time Window", "500", "8k", "2k" },
    };

    for (const auto& e : expected)
    {
        auto* p = param (e.name);
        ASSERT_NE (p, nullptr) << e.name;
        // Normalised 0 and 1 are the ends of each range, so the texts pin both the range and its
        // formatting.
        EXPECT_EQ (p->getText (0.0f, 100), e.minText) << e.name;
        EXPECT_EQ (p->getText (1.0f, 100), e.maxText) << e.name;
        EXPECT_EQ (p->getText (p->getDefaultValue(), 100), e.defaultText) << e.name;
        // Nothing has changed the fresh instance yet, so its current value must read as the
        // default.
        EXPECT_EQ (p->getCurrentValueAsText(), e.defaultText) << e.name;
    }

    // Nine of ours plus the bypass the VST3 wrapper adds.
    EXPECT_EQ (plugin->getParameters().size(), 10);
}

TEST_F (HostedPlugin, BitExactPassThrough)
{
    // Covers an empty block, a single sample, an odd size and a large block, each with and without
    // sidechain, in both precisions: 20 runs.
    for (int blockSize : { 0, 1, 7, 64, 4096 })
        for (bool sidechain : { true, false })
        {
            checkPassThrough<float> (blockSize, sidechain);
            checkPassThrough<double> (blockSize, sidechain);
        }
}

TEST_F (HostedPlugin, StateRestoresIntoSecondInstance)
{
    // Normalised values as a host sends them, with ends and interior points mixed.
    const std::pair<const char*, float> values[] = {
        { "Scale X", 0.25f }, { "Scale Y", 0.75f }, { "Latency X", 0.1f }, { "Latency Y", 0.9f },
        { "Smoothing", 0.0f }, { "Capture Algorithm", 0.0f }, { "Capture Length", 1.0f },
        { "Visualization Mode", 1.0f }, { "Time Window", 0.25f },
    };
    for (auto [name, value] : values)
        param (name)->setValueNotifyingHost (value);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);

    juce::String error;
    // A separately loaded instance, so the values can only arrive through the saved state bytes.
    auto second = testing_support::loadVst3 (testing_support::builtBundlePath(), 48000.0, 512, error);
    ASSERT_NE (second, nullptr) << error;
    second->setStateInformation (state.getData(), (int) state.getSize());

    for (auto [name, value] : values)
        for (auto* p : second->getParameters())
            if (p->getName (100) == name)
            {
                // Each restored value must lie within 1e-4 of the normalised value set on the
                // first instance.
                EXPECT_NEAR (p->getValue(), value, 1e-4) << name;
            }

    // Empty, truncated and random state leaves the second instance as it was.
    juce::MemoryBlock before;
    second->getStateInformation (before);
    juce::Random random (7);
    for (int i = 0; i < 50; ++i)
    {
        juce::MemoryBlock bytes;
        // Case 0 is empty, cases 1 to 9 are prefixes of the valid state (for example i = 5 keeps
        // half its bytes), and cases 10 to 49 are 1 to 499 random bytes.
        if (i == 0)
            bytes.setSize (0);
        else if (i < 10)
            bytes = juce::MemoryBlock (state.getData(), state.getSize() * (size_t) i / 10);
        else
        {
            bytes.setSize ((size_t) random.nextInt ({ 1, 500 }));
            random.fillBitsRandomly (bytes.getData(), bytes.getSize());
        }
        second->setStateInformation (bytes.getData(), (int) bytes.getSize());
        for (auto [name, value] : values)
            for (auto* p : second->getParameters())
                if (p->getName (100) == name)
                {
                    // ASSERT stops at the first bad input that moves a parameter, and the message
                    // gives its index.
                    ASSERT_NEAR (p->getValue(), value, 1e-4) << name << " after bad state " << i;
                }
    }
}
