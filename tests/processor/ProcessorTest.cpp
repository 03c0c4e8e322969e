/*
 * Tests the processor class directly, without plugin hosting: its identity table and defaults, how
 * input pairs reach the capture ring, pass-through on the float path, allocation-free processing,
 * bus layout rules, state round trips against bad bytes, and parameter handles. Global operator
 * new and delete are replaced for the whole test binary so heap allocations can be counted on one
 * thread, and AllocationCounter arms that count for its own lifetime. The newest helper reads the
 * most recent pairs back out of the ring. makeBlock builds four-channel buffers in which each
 * channel carries its own ramp, so every captured value shows which channel it came from.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

// Counts heap allocations made on the calling thread while armed.
namespace
{
    // thread_local, so only allocations made on the thread that armed the counter are counted;
    // other threads stay out of the total.
    thread_local bool countingAllocations = false;
    thread_local int allocationCount = 0;

    // Construction resets the count and arms counting, and destruction disarms it; a nested
    // counter would reset the outer count and disarm it on exit.
    struct AllocationCounter
    {
        AllocationCounter() { allocationCount = 0; countingAllocations = true; }
        ~AllocationCounter() { countingAllocations = false; }
        int count() const { return allocationCount; }
    };
}

// Counts only while armed. A zero-size request is raised to 1 byte so that a null from malloc
// always means failure, which is reported as bad_alloc, as operator new requires.
void* operator new (std::size_t size)
{
    if (countingAllocations)
        ++allocationCount;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// The deletes stay out of line: inlined into a caller, GCC sees free() on memory that came
// from operator new and, not knowing that this operator new is ours and uses malloc, warns.
// clang asks for prototypes of replacements its <new> declares with other attributes.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wmissing-prototypes")
void* operator new[] (std::size_t size) { return operator new (size); }
// Every delete form hands memory back with free, matching the malloc in operator new; the sized
// forms ignore the size.
[[gnu::noinline]] void operator delete (void* p) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete[] (void* p) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete (void* p, std::size_t) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace
{
    // Snapshots the n newest pairs oldest first, so the last element is the most recent; for
    // example, after the 8-sample block below, newest(p, 8, true) ends with 507.
    std::vector<double> newest (PluginAudioProcessor& p, int n, bool wantX)
    {
        std::vector<double> x ((size_t) n), y ((size_t) n);
        p.captureRing.snapshot (x.data(), y.data(), n);
        return wantX ? x : y;
    }

    // Main input on channels 0-1, sidechain on 2-3, as a host lays out the buffer.
    juce::AudioBuffer<double> makeBlock (int numSamples, double mainOffset, double sideOffset)
    {
        // The tests below show channel 2 (sidechain left) recorded as X and channel 0 (main left)
        // as Y; the right-hand channels start at 1000 and 2000, so any of their values in the ring
        // would stand out.
        juce::AudioBuffer<double> buffer (4, numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            buffer.setSample (0, i, mainOffset + i);
            buffer.setSample (1, i, 1000.0 + i);
            buffer.setSample (2, i, sideOffset + i);
            buffer.setSample (3, i, 2000.0 + i);
        }
        return buffer;
    }
}

TEST (Processor, IdentityTableAndDefaults)
{
    PluginAudioProcessor p;
    EXPECT_EQ (p.getName(), "Tarnwell Probe");
    EXPECT_EQ ((int) p.transferFunction.size(), 16384);
    // The default table is the identity over [-1, 1]: entry i holds -1 + 2i/16383, so entry 8192
    // is -1 + 16384/16383 = 1/16383.
    EXPECT_EQ (p.transferFunction[0].load(), -1.0);
    EXPECT_EQ (p.transferFunction[16383].load(), 1.0);
    EXPECT_NEAR (p.transferFunction[8192].load(), 1.0 / 16383.0, 1e-15);

    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // Only program 0 exists, so selecting index 3 leaves the current program at 0.
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_FALSE (p.getProgramName (0).isEmpty());
    EXPECT_TRUE (p.supportsDoublePrecisionProcessing());
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_NE (p.presetLibrary, nullptr);
}

TEST (Processor, PairsReachTheRingWithAndWithoutSidechain)
{
    PluginAudioProcessor p;
    p.prepareToPlay (48000.0, 64);
    juce::MidiBuffer midi;

    // Eight samples: X must receive sidechain values 500 to 507, and Y main values 10 to 17.
    auto block = makeBlock (8, 10.0, 500.0);
    p.processBlock (block, midi);
    EXPECT_TRUE (p.sidechainConnected.load());
    EXPECT_EQ (newest (p, 8, true), (std::vector<double> { 500, 501, 502, 503, 504, 505, 506, 507 }));
    EXPECT_EQ (newest (p, 8, false), (std::vector<double> { 10, 11, 12, 13, 14, 15, 16, 17 }));

    // The host disables the sidechain: X is recorded as 0.
    auto layout = p.getBusesLayout();
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::disabled();
    ASSERT_TRUE (p.setBusesLayout (layout));

    juce::AudioBuffer<double> mainOnly (2, 3);
    for (int i = 0; i < 3; ++i)
    {
        mainOnly.setSample (0, i, 40.0 + i);
        mainOnly.setSample (1, i, 99.0);
    }
    p.processBlock (mainOnly, midi);
    EXPECT_FALSE (p.sidechainConnected.load());
    // 8 + 3 = 11 pairs written; the newest four are the last pair of the first block (X 507, Y 17)
    // and three with X recorded as 0 and Y 40 to 42.
    EXPECT_EQ (newest (p, 4, true), (std::vector<double> { 507, 0, 0, 0 }));
    EXPECT_EQ (newest (p, 4, false), (std::vector<double> { 17, 40, 41, 42 }));
    EXPECT_EQ (p.captureRing.getTotalWritten(), 11);

    // A zero-sample block changes nothing but the connection flag.
    ASSERT_TRUE (p.enableAllBuses());
    juce::AudioBuffer<double> empty (4, 0);
    p.processBlock (empty, midi);
    EXPECT_TRUE (p.sidechainConnected.load());
    EXPECT_EQ (p.captureRing.getTotalWritten(), 11);
}

TEST (Processor, FloatPathPassesThroughAndCaptures)
{
    PluginAudioProcessor p;
    p.prepareToPlay (48000.0, 64);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (4, 5);
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < 5; ++i)
            block.setSample (ch, i, 0.1f * (float) (ch + 1) + 0.01f * (float) i);

    juce::AudioBuffer<float> original (block);
    p.processBlock (block, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (block.getSample (ch, i), original.getSample (ch, i));

    // Channel 2 at index 4 is the float 0.3f + 0.04f; widening it to double must match the
    // captured value exactly.
    EXPECT_EQ (newest (p, 1, true)[0], (double) original.getSample (2, 4));
    EXPECT_EQ (newest (p, 1, false)[0], (double) original.getSample (0, 4));
}

template <typename Sample>
class ProcessorAllocation : public ::testing::Test {};
using SampleTypes = ::testing::Types<double, float>;
// The same allocation test runs once per sample type, double and float.
TYPED_TEST_SUITE (ProcessorAllocation, SampleTypes);

// Block sizes may grow between calls (hosts do that); neither path may allocate for it.
TYPED_TEST (ProcessorAllocation, ProcessBlockAllocatesNothing)
{
    PluginAudioProcessor p;
    p.prepareToPlay (48000.0, 64);
    juce::MidiBuffer midi;
    juce::AudioBuffer<TypeParam> block;
    // Buffers are built before any counter is armed, so their own allocations are not counted.
    block.makeCopyOf (makeBlock (4096, 0.0, 0.5));
    juce::AudioBuffer<TypeParam> small (4, 64);

    auto layout = p.getBusesLayout();
    int withSidechain = -1, withoutSidechain = -1;
    {
        AllocationCounter counter;
        // A 64-sample block first, then 4096: the growth past the prepared size of 64 happens
        // while counting.
        p.processBlock (small, midi);
        for (int i = 0; i < 50; ++i)
            p.processBlock (block, midi);
        withSidechain = counter.count();
    }

    // The layout switch and the two-channel buffer are made outside the counted scopes; only
    // processBlock calls are measured.
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::disabled();
    ASSERT_TRUE (p.setBusesLayout (layout));
    juce::AudioBuffer<TypeParam> mainOnly (2, 4096);
    {
        AllocationCounter counter;
        for (int i = 0; i < 50; ++i)
            p.processBlock (mainOnly, midi);
        withoutSidechain = counter.count();
    }

    // Both counts start at -1, so a scope that never recorded a count would fail here instead of
    // passing.
    EXPECT_EQ (withSidechain, 0);
    EXPECT_EQ (withoutSidechain, 0);
}

TEST (Processor, BusLayoutRules)
{
    PluginAudioProcessor p;
    using Set = juce::AudioChannelSet;

    struct Case { Set in, side, out; bool accepted; const char* what; };
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), Set::stereo(), true, "stereo with stereo sidechain" },
        { Set::mono(), Set::mono(), Set::mono(), true, "mono with mono sidechain" },
        { Set::stereo(), Set::disabled(), Set::stereo(), true, "sidechain without channels" },
        { Set::mono(), Set::stereo(), Set::mono(), false, "sidechain wider than main" },
        { Set::stereo(), Set::mono(), Set::stereo(), false, "sidechain narrower than main" },
        { Set::mono(), Set::mono(), Set::stereo(), false, "input differs from output" },
        { Set::create5point1(), Set::create5point1(), Set::create5point1(), false, "surround" },
        { Set::disabled(), Set::disabled(), Set::disabled(), false, "no output" },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.inputBuses.add (c.side);
        layout.outputBuses.add (c.out);
        // Together the cases require main input equal to output, a sidechain that matches the main
        // width or is disabled, mono or stereo only, and an enabled output.
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted) << c.what;
    }
}

TEST (Processor, StateRoundTripAndBadBytes)
{
    PluginAudioProcessor a;
    // Plain parameter values, turned into normalised ones with convertTo0to1 before they are set.
    const std::pair<const char*, float> values[] = {
        { "scaleX", -12.5f }, { "scaleY", 30.25f }, { "latencyX", 2.5f }, { "latencyY", 511.99f },
        { "smoothing", 7.0f }, { "captureAlgorithm", 0.0f }, { "captureLength", 3.0f },
        { "visualizationMode", 1.0f }, { "timeWindow", 4.0f },
    };
    for (auto [id, value] : values)
    {
        auto* param = a.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }
    // Entry 5 is changed only in a; b below reads the identity value, so the edited entry does not
    // reach b through the state.
    a.transferFunction[5].store (0.5);

    juce::MemoryBlock state;
    a.getStateInformation (state);

    PluginAudioProcessor b;
    b.setStateInformation (state.getData(), (int) state.getSize());
    for (auto [id, value] : values)
        EXPECT_NEAR (b.parameters.getRawParameterValue (id)->load(), value, 1e-4) << id;
    // Identity entry 5 is -1 + 2*5/16383 = -1 + 10/16383.
    EXPECT_EQ (b.transferFunction[5].load(), -1.0 + 10.0 / 16383.0);

    // Empty, truncated, random and forged bytes change nothing.
    PluginAudioProcessor c;
    juce::MemoryBlock before;
    // The default state of c, against which every bad input is checked.
    c.getStateInformation (before);

    juce::Random random (42);
    std::vector<juce::MemoryBlock> bad;
    bad.emplace_back();
    // Prefixes of the valid state: 1 byte, 10 bytes, half, and all but the last byte.
    for (size_t cut : { (size_t) 1, (size_t) 10, state.getSize() / 2, state.getSize() - 1 })
        bad.emplace_back (state.getData(), cut);
    for (int i = 0; i < 200; ++i)
    {
        // 200 blocks of 1 to 299 random bytes; the fixed seed makes the set reproducible.
        juce::MemoryBlock noise ((size_t) random.nextInt ({ 1, 300 }));
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        bad.push_back (noise);
    }
    // A valid header that claims two billion children.
    const unsigned char forged[] = { 'P', 0, 0, 4, 0xff, 0xff, 0xff, 0x7f };
    bad.emplace_back (forged, sizeof (forged));

    for (const auto& bytes : bad)
    {
        c.setStateInformation (bytes.getData(), (int) bytes.getSize());
        juce::MemoryBlock after;
        c.getStateInformation (after);
        // After each bad input the saved state must match the default byte for byte; ASSERT stops
        // at the first that does not.
        ASSERT_EQ (after, before) << "bytes of size " << bytes.getSize();
    }

    // Any well-formed tree replaces the state, whatever its type.
    juce::ValueTree other ("SomethingElse");
    // A PARAM child carrying id and value properties is enough to set smoothing, whatever the
    // root's type.
    juce::ValueTree param ("PARAM");
    param.setProperty ("id", "smoothing", nullptr);
    param.setProperty ("value", 80.0f, nullptr);
    other.appendChild (param, nullptr);
    juce::MemoryOutputStream otherBytes;
    other.writeToStream (otherBytes);
    c.setStateInformation (otherBytes.getData(), (int) otherBytes.getDataSize());
    // The value set in the foreign tree must come through unchanged, so it is compared exactly.
    EXPECT_EQ (c.parameters.getRawParameterValue ("smoothing")->load(), 80.0f);
}

TEST (Processor, ParameterHandlesFollowTheStateAndRefuseAnUnknownId)
{
    PluginAudioProcessor p;
    const auto& handles = p.parameterHandles;
    // Values are set in plain units; the handle must read the same value as the raw parameter.
    handles.latencyY.set (12.25f);
    handles.captureAlgorithm.set (0.0f);
    handles.captureLength.set (0.0f);
    handles.visualizationMode.set (1.0f);
    handles.timeWindow.set (4.0f);
    EXPECT_EQ (handles.latencyY.get(), p.parameters.getRawParameterValue ("latencyY")->load());
    EXPECT_NEAR (handles.latencyY.get(), 12.25f, 1e-4f);
    // These checks pin the mappings: captureAlgorithm 0 is ODR, captureLength index 0 gives 16384
    // samples, visualizationMode 1 is time mode and timeWindow index 4 gives 8192 samples.
    EXPECT_EQ (handles.algorithm(), EstimationAlgorithm::ODR);
    EXPECT_EQ (handles.captureLengthSamples(), 16384);
    EXPECT_TRUE (handles.isTimeMode());
    EXPECT_EQ (handles.timeWindowSamples(), 8192);

    // A layout that lacks one of the IDs stops the lookup with the missing name.
    juce::AudioProcessorGraph owner;
    // A separate state owned by an empty graph whose layout holds only scaleX, so every other
    // expected ID is missing.
    juce::AudioProcessorValueTreeState::ParameterLayout partial;
    partial.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "scaleX", 0 }, "Scale X", -36.0f, 36.0f, 0.0f));
    juce::AudioProcessorValueTreeState state (owner, nullptr, "PARAMETERS", std::move (partial));
    try
    {
        // The constructor must throw std::logic_error naming the missing ID in quotes; FAIL runs
        // only if nothing is thrown.
        ParameterHandles handlesOfPartial (state);
        FAIL() << "an incomplete layout was accepted";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_NE (std::string (e.what()).find ("\"scaleY\""), std::string::npos) << e.what();
    }
}
