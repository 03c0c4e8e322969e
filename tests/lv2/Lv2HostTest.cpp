// The built LV2 bundle as LV2 hosts see it: Debian's lilv tools read its Turtle (ports, the
// sidechain mark), JUCE's LV2 hosting runs it (parameters, pass-through, state, editor).
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace
{
    // The built bundle and its URI, both given by the build.
    const juce::File bundle { TARNWELL_LV2_BUNDLE };
    const juce::String uri { TARNWELL_LV2URI };

    juce::File findProgram (const juce::String& name)
    {
        // Splits PATH on ':' and returns the first folder holding the name; with PATH unset the
        // list is empty and the returned File does not exist, so exists() reports the program as
        // missing.
        for (const auto& folder : juce::StringArray::fromTokens (std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "", ":", ""))
            if (const auto candidate = juce::File (folder).getChildFile (name); candidate.existsAsFile())
                return candidate;
        return {};
    }

    // Runs one of Debian's LV2 host programs with LV2_PATH holding only the built bundle.
    struct HostProgram
    {
        // program and folder are set before the body runs; the body turns folder's fresh temp name
        // into a directory and links the bundle into it under its own name.
        explicit HostProgram (const juce::String& programName) : program (findProgram (programName))
        {
            folder.createDirectory();
            bundle.createSymbolicLink (folder.getChildFile (bundle.getFileName()), true);
        }
        // Deletes the temporary LV2_PATH folder when the host program goes out of scope.
        ~HostProgram() { folder.deleteRecursively(); }

        bool exists() const { return program.existsAsFile(); }

        juce::String run (const juce::StringArray& args, int& exitCode, const juce::StringArray& environment = {})
        {
            // Prefixing with env sets LV2_PATH and any extra variables for the child alone, so the
            // test process's environment is left untouched.
            juce::StringArray command { "env", "LV2_PATH=" + folder.getFullPathName() };
            command.addArray (environment);
            command.add (program.getFullPathName());
            command.addArray (args);
            juce::ChildProcess process;
            // If the child cannot start, the exit code is -1 and the output empty.
            if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            {
                exitCode = -1;
                return {};
            }
            // All output is read before waiting, and the exit code is only read afterwards.
            auto output = process.readAllProcessOutput();
            process.waitForProcessToFinish (30000);
            exitCode = (int) process.getExitCode();
            return output;
        }

        juce::File program;
        // A fresh name in the temp folder, which the constructor creates as a directory.
        juce::File folder = juce::File::createTempFile ("lv2-path");
    };

    // lv2info's "Port N:" blocks, keyed by the port's symbol: its lines, tabs trimmed.
    std::map<juce::String, juce::StringArray> portsOf (const juce::String& info)
    {
        // Lines gathered since the last port header; each flush files them under the value of
        // their "Symbol:" line.
        std::map<juce::String, juce::StringArray> ports;
        juce::StringArray current;
        const auto flush = [&]
        {
            for (const auto& line : current)
                if (line.startsWith ("Symbol:"))
                    ports[line.fromFirstOccurrenceOf (":", false, false).trim()] = current;
            current.clear();
        };
        for (const auto& raw : juce::StringArray::fromLines (info))
        {
            const auto line = raw.trim();
            // Headers are matched on the untrimmed line, so only tab-indented "Port " lines start
            // a new block; the header itself is not kept.
            if (raw.startsWith ("\tPort "))
                flush();
            else if (line.isNotEmpty())
                current.add (line);
        }
        // Files the last port, which has no header after it.
        flush();
        return ports;
    }
}

TEST (Lv2Turtle, Lv2InfoShowsThePortsWithTheSidechainMarked)
{
    HostProgram lv2info ("lv2info");
    // Skips rather than fails where the tool is not installed.
    if (! lv2info.exists())
        GTEST_SKIP() << "lv2info is not installed (Debian package lilv-utils)";

    int exitCode = 0;
    const auto info = lv2info.run ({ uri }, exitCode);
    ASSERT_EQ (exitCode, 0) << info;
    // Checks the plug-in's name and author exactly as lv2info aligns them.
    EXPECT_TRUE (info.contains ("Name:              Tarnwell Probe")) << info;
    EXPECT_TRUE (info.contains ("Author:            Veltrane")) << info;
    // No vendor addresses: JUCE's empty links would resolve to the Turtle file itself.
    EXPECT_FALSE (info.contains ("Author Email")) << info;

    const auto ports = portsOf (info);
    struct Expected { const char* symbol; const char* direction; const char* group; bool sidechain; };
    const Expected audio[] = {
        { "audio_in_1", "InputPort", "input_group_1", false },
        { "audio_in_2", "InputPort", "input_group_1", false },
        { "audio_in_3", "InputPort", "input_group_2", true },
        { "audio_in_4", "InputPort", "input_group_2", true },
        { "audio_out_1", "OutputPort", "output_group_1", false },
        { "audio_out_2", "OutputPort", "output_group_1", false },
    };
    int audioPorts = 0;
    for (const auto& [symbol, lines] : ports)
        audioPorts += lines.joinIntoString ("\n").contains ("#AudioPort") ? 1 : 0;
    // Exactly six audio ports: two main inputs, two sidechain inputs and two outputs.
    EXPECT_EQ (audioPorts, 6) << info;

    for (const auto& e : audio)
    {
        SCOPED_TRACE (e.symbol);
        // Each expected symbol must appear once, with its class, direction and group, and the
        // sidechain mark only on inputs 3 and 4.
        ASSERT_EQ (ports.count (e.symbol), 1u) << info;
        const auto text = ports.at (e.symbol).joinIntoString ("\n");
        EXPECT_TRUE (text.contains ("lv2core#AudioPort")) << text;
        EXPECT_TRUE (text.contains (juce::String ("lv2core#") + e.direction)) << text;
        EXPECT_TRUE (text.contains ("Group:       " + uri + ":" + e.group)) << text;
        EXPECT_EQ (text.contains ("lv2core#isSideChain"), e.sidechain) << text;
    }

    // The latency the plug-in reports, as a port hosts read.
    ASSERT_EQ (ports.count ("latency"), 1u) << info;
    // The latency port must be marked as the one that reports latency.
    EXPECT_TRUE (ports.at ("latency").joinIntoString ("\n").contains ("lv2core#reportsLatency"));
}

// Ardour, where installed, as the DAW that routes a sidechain: its own sidechain compressor's
// port is what the probe's ports 3 and 4 must look like.
TEST (Lv2Turtle, ArdourTakesInputs3And4ForTheSidechain)
{
    HostProgram ardour ("ardour7-lua");
    if (! ardour.exists())
        GTEST_SKIP() << "Ardour's ardour7-lua is not installed (Debian package ardour)";

    // A fresh home folder, so the host's settings neither affect the run nor persist after it.
    testing_support::TempHome home;
    const auto script = home.path().getChildFile ("sidechain.lua");
    // Creates a 48 kHz session with a two-in, two-out track, inserts the plug-in by URI and prints
    // each audio input as main or sidechain.
    ASSERT_TRUE (script.replaceWithText (R"lua(
        local s = create_session (arg[1], "probe", 48000)
        local track = s:new_audio_track (2, 2, nil, 1, "Device", ARDOUR.PresentationInfo.max_order,
                                         ARDOUR.TrackMode.Normal, true):front ()
        local proc = ARDOUR.LuaAPI.new_plugin (s, arg[2], ARDOUR.PluginType.LV2, "")
        assert (not proc:isnil (), "no plug-in")
        assert (track:add_processor_by_index (proc, 0, nil, true) == 0)
        local plugin = proc:to_insert ():plugin (0)
        for i = 0, proc:to_insert ():natural_input_streams ():n_audio () - 1 do
          local port = plugin:describe_io_port (ARDOUR.DataType ("audio"), true, i)
          print ("input " .. (i + 1) .. (port.is_sidechain and " sidechain" or " main"))
        end
        close_session ()
    )lua"));

    int exitCode = 0;
    // Arguments reach the script as arg[1] (the session folder) and arg[2] (the URI); HOME is set
    // for the child alone.
    const auto output = ardour.run ({ script.getFullPathName(), home.path().getChildFile ("session").getFullPathName(), uri },
                                    exitCode, { "HOME=" + home.path().getFullPathName() });
    ASSERT_EQ (exitCode, 0) << output;
    juce::StringArray inputs;
    // Keeps only the script's "input " lines; the host prints other output around them.
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("input "))
            inputs.add (line);
    EXPECT_EQ (inputs.joinIntoString (", "), "input 1 main, input 2 main, input 3 sidechain, input 4 sidechain") << output;
}

//==============================================================================
class Lv2Hosted : public ::testing::Test
{
protected:
    // Loads a fresh instance before each test; a failed load leaves it null, and each test asserts
    // against that.
    void SetUp() override { plugin = load(); }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        // Loaded at 48 kHz with blocks of up to 512 samples.
        auto instance = testing_support::loadLv2 (bundle, uri, 48000.0, 512, error);
        // Reports the load error here, but returns the null instance so the test, not the helper,
        // decides to stop.
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    // Looks a parameter up by its name (up to 100 characters); null if none matches.
    static juce::AudioProcessorParameter* param (juce::AudioPluginInstance& p, const juce::String& name)
    {
        for (auto* parameter : p.getParameters())
            if (parameter->getName (100) == name)
                return parameter;
        return nullptr;
    }

    // One block through the plug-in, so that parameter changes reach it and its replies come back.
    static void runOneBlock (juce::AudioPluginInstance& p)
    {
        // One buffer serves both inputs and outputs, so it is sized to the larger channel count;
        // 64 zeroed samples are enough to carry parameter changes.
        juce::AudioBuffer<float> buffer (juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), 64);
        buffer.clear();
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
    }

    // Declared before plugin, so the plugin is destroyed before this home folder goes away.
    testing_support::TempHome home; // an empty ~/.lv2, so no installed copy stands in for the build
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_F (Lv2Hosted, IdentityAndBuses)
{
    ASSERT_NE (plugin, nullptr);
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "Tarnwell Probe");
    EXPECT_EQ (description.manufacturerName, "Veltrane");
    EXPECT_EQ (description.pluginFormatName, "LV2");
    EXPECT_EQ (description.fileOrIdentifier, uri);
    EXPECT_FALSE (description.isInstrument);

    ASSERT_EQ (plugin->getBusCount (true), 2);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (true, 1)->getName(), "Sidechain");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getChannelCountOfBus (true, 0), 2);
    EXPECT_EQ (plugin->getChannelCountOfBus (true, 1), 2);
    EXPECT_EQ (plugin->getChannelCountOfBus (false, 0), 2);

    // Nine of ours plus the bypass that JUCE's host makes of the plug-in's "enabled" port.
    EXPECT_EQ (plugin->getParameters().size(), 10);
    EXPECT_NE (param (*plugin, "Bypass"), nullptr);
}

// The nine parameters as in the VST3 build: the same ranges, defaults and choices (numbers in
// the LV2 host's plain format, "-36" for "-36.00"; JUCE's Turtle left alone shows a default
// "Capture Length" of "128k").
TEST_F (Lv2Hosted, ParametersAsInTheVst3)
{
    ASSERT_NE (plugin, nullptr);
    juce::String error;
    // The VST3 build serves as the reference for every parameter.
    auto vst3 = testing_support::loadVst3 (testing_support::builtBundlePath(), 48000.0, 512, error);
    ASSERT_NE (vst3, nullptr) << error;

    int compared = 0;
    for (auto* expected : vst3->getParameters())
    {
        const auto name = expected->getName (100);
        if (name == "Bypass")
            continue;
        auto* p = param (*plugin, name);
        ASSERT_NE (p, nullptr) << name;
        EXPECT_NEAR (p->getDefaultValue(), expected->getDefaultValue(), 1e-6) << name;
        // Both ends, the default, and every choice.
        std::vector<float> values { 0.0f, expected->getDefaultValue(), 1.0f };
        if (const int steps = expected->getNumSteps(); steps <= 8)
            for (int k = 0; k < steps; ++k)
                values.push_back ((float) k / (float) (steps - 1));
        for (const float v : values)
        {
            const auto shown = p->getText (v, 100), wanted = expected->getText (v, 100);
            // Numbers are compared by value within 0.005, because the LV2 host prints "-36" where
            // the VST3 prints "-36.00"; other text must match exactly.
            if (wanted.containsOnly ("-0123456789."))
                EXPECT_NEAR (shown.getDoubleValue(), wanted.getDoubleValue(), 0.005) << name << " at " << v;
            else
                EXPECT_EQ (shown, wanted) << name << " at " << v;
        }
        ++compared;
    }
    // All nine non-bypass parameters must have been compared.
    EXPECT_EQ (compared, 9);
}

TEST_F (Lv2Hosted, BitExactPassThroughWithTheSidechainFed)
{
    ASSERT_NE (plugin, nullptr);
    // Odd, tiny and full block sizes, each after a fresh prepare at the 512-sample maximum.
    for (const int blockSize : { 1, 7, 64, 512 })
    {
        SCOPED_TRACE (blockSize);
        plugin->prepareToPlay (48000.0, 512);
        const int channels = plugin->getTotalNumInputChannels();
        // Two main and two sidechain input channels.
        ASSERT_EQ (channels, 4);

        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::Random random (blockSize);
        for (int rep = 0; rep < 3; ++rep)
        {
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.987654321f);
            const juce::AudioBuffer<float> original (buffer);

            juce::MidiBuffer midi;
            plugin->processBlock (buffer, midi);
            // Only output channels are compared; the sidechain channels carry their own noise, so
            // any leak into the outputs would show up here.
            for (int ch = 0; ch < plugin->getTotalNumOutputChannels(); ++ch)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i)) << "ch " << ch << " i " << i;
        }
        // Released so the next block size starts from a fresh prepare.
        plugin->releaseResources();
    }
}

TEST_F (Lv2Hosted, StateRestoresIntoSecondInstance)
{
    ASSERT_NE (plugin, nullptr);
    // A non-default value for each of the nine parameters.
    const std::pair<const char*, float> values[] = {
        { "Scale X", 0.25f }, { "Scale Y", 0.75f }, { "Latency X", 0.1f }, { "Latency Y", 0.9f },
        { "Smoothing", 0.0f }, { "Capture Algorithm", 0.0f }, { "Capture Length", 1.0f },
        { "Visualization Mode", 1.0f }, { "Time Window", 0.25f },
    };
    plugin->prepareToPlay (48000.0, 512);
    for (auto [name, value] : values)
        param (*plugin, name)->setValueNotifyingHost (value);
    // A block lets the parameter changes reach the plug-in before its state is read.
    runOneBlock (*plugin);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    // A second instance loaded through the same helper, in the same empty home.
    auto second = load();
    ASSERT_NE (second, nullptr);
    second->prepareToPlay (48000.0, 512);
    second->setStateInformation (state.getData(), (int) state.getSize());
    // A block after restoring, so the restored values come back to the host side before they are
    // read.
    runOneBlock (*second);

    for (auto [name, value] : values)
        EXPECT_NEAR (param (*second, name)->getValue(), value, 1e-4) << name;
}

TEST_F (Lv2Hosted, EditorOpensAtTheVst3Size)
{
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    // Pumps messages so the editor can settle its size.
    testing_support::pumpMessages (50);

    juce::String error;
    auto vst3 = testing_support::loadVst3 (testing_support::builtBundlePath(), 48000.0, 512, error);
    ASSERT_NE (vst3, nullptr) << error;
    std::unique_ptr<juce::AudioProcessorEditor> vst3Editor (vst3->createEditorIfNeeded());
    ASSERT_NE (vst3Editor, nullptr);
    // The LV2 editor must open at the same width and height as the VST3 editor.
    EXPECT_EQ (editor->getWidth(), vst3Editor->getWidth());
    EXPECT_EQ (editor->getHeight(), vst3Editor->getHeight());
}
