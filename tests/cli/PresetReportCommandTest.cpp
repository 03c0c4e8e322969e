/*
 * Tests the inspect and fit commands by running them in-process and checking their exit code and
 * the text they write to out and err. Good presets come from encodePreset with a tanh(2x) table of
 * 16384 values and are written into a temporary home. Bad presets are made by decoding a good one
 * into its ValueTree, changing one property or child, and serialising it again. Every bad file
 * must exit with 1, write exactly one line to err naming the problem, and write nothing to out.
 * The fit test records a stereo WAV and checks which artist name ends up in the preset.
 */
#include "CliTestSupport.h"
#include "presets/ArtistSettings.h"
#include "presets/PresetCodec.h"
#include "support/TestSupport.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <sstream>

namespace
{
    // Lets each test pass the command before its name; runCommand takes them in the other order.
    CommandResult run (int (*command) (cli::Invocation&), const char* name, std::vector<std::string> args)
    {
        return runCommand (name, command, std::move (args));
    }

    // Builds the reference table: 16384 samples of tanh(2x) for x from -1 to 1, divided by
    // tanh(2). For i = 0, x = -1 gives tanh(-2) / tanh(2) = -1, and for i = 16383 the value is 1.
    // The inspect test expects these as its first value and maximum.
    std::vector<double> curve()
    {
        std::vector<double> t (16384);
        for (int i = 0; i < 16384; ++i)
            t[(size_t) i] = std::tanh (2.0 * (-1.0 + 2.0 * i / 16383.0)) / std::tanh (2.0);
        return t;
    }

    // Decodes a freshly encoded preset back into its tree, so a case can change one field and then
    // serialise the tree with bytesOf.
    juce::ValueTree validTree()
    {
        auto bytes = encodePreset (curve(), "Ada").data;
        return juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    }

    // Writes the tree in the binary form that readFromData in validTree reads back.
    juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    }
}

TEST (InspectCommand, ReportsAPreset)
{
    testing_support::TempHome home;
    const auto file = home.path().getChildFile ("Warm.tfunc");
    ASSERT_TRUE (file.replaceWithData (encodePreset (curve(), "Ada").data.getData(),
                                       encodePreset (curve(), "Ada").data.getSize()));

    const auto r = run (runInspectCommand, "inspect", { file.getFullPathName().toStdString() });
    ASSERT_EQ (r.code, 0) << r.err;
    // Each report line is matched with its padding, so the width of the label column is part of
    // the check.
    EXPECT_NE (r.out.find ("Format version: 5"), std::string::npos) << r.out;
    EXPECT_NE (r.out.find ("Artist:         \"Ada\""), std::string::npos) << r.out;
    EXPECT_NE (r.out.find ("Table size:     16384"), std::string::npos) << r.out;
    EXPECT_NE (r.out.find ("First value:    -1"), std::string::npos) << r.out;
    EXPECT_NE (r.out.find ("Maximum:        1"), std::string::npos) << r.out;

    // With --csv, the output has one line per table entry: 16384 newlines, and the first line
    // starts with -1,-1.
    const auto csv = run (runInspectCommand, "inspect", { file.getFullPathName().toStdString(), "--csv" });
    ASSERT_EQ (csv.code, 0);
    EXPECT_EQ (std::count (csv.out.begin(), csv.out.end(), '\n'), 16384);
    EXPECT_EQ (csv.out.substr (0, 5), "-1,-1");
}

TEST (InspectCommand, BadFilesGiveOneErrorLine)
{
    testing_support::TempHome home;
    const auto good = encodePreset (curve(), "Ada").data;

    // Each call starts from a fresh valid tree and changes only the baseLayer under
    // transferFunction, so the error should name only that field.
    auto withBase = [] (std::function<void (juce::ValueTree& base)> change)
    {
        auto tree = validTree();
        auto base = tree.getChildWithName ("transferFunction").getChildWithName ("baseLayer");
        change (base);
        return bytesOf (tree);
    };

    // Fifteen bytes that are not a zlib stream.
    juce::MemoryBlock notZlib ("not zlib at all", 15);
    juce::MemoryBlock shortTable;
    {
        // Real gzip data holding only 100 floats, far fewer than 16384. Both this and the non-zlib
        // case are expected to report inflate.
        juce::MemoryOutputStream out (shortTable, false);
        juce::GZIPCompressorOutputStream z (out, 9);
        for (int i = 0; i < 100; ++i)
            z.writeFloat (0.5f);
    }

    // The fixed seed 11 gives the same 5000 noise bytes on every run.
    juce::Random random (11);
    juce::MemoryBlock noise (5000);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    struct Case { const char* what; juce::MemoryBlock bytes; const char* expected; };
    std::vector<Case> cases;
    cases.push_back ({ "empty", juce::MemoryBlock(), "empty" });
    // Half of a valid file, cut off mid-stream.
    cases.push_back ({ "truncated", juce::MemoryBlock (good.getData(), good.getSize() / 2), "not a preset" });
    cases.push_back ({ "random", noise, "not a preset" });
    {
        auto tree = validTree();
        // The version is set as text rather than as a number.
        tree.setProperty ("formatVersion", "five", nullptr);
        cases.push_back ({ "version of the wrong type", bytesOf (tree), "formatVersion" });
    }
    {
        auto tree = validTree();
        tree.removeChild (tree.getChildWithName ("transferFunction"), nullptr);
        cases.push_back ({ "no transfer function", bytesOf (tree), "transferFunction" });
    }
    {
        auto tree = validTree();
        tree.getChildWithName ("transferFunction").removeAllChildren (nullptr);
        cases.push_back ({ "no base layer", bytesOf (tree), "baseLayer" });
    }
    cases.push_back ({ "data as text", withBase ([] (auto& b) { b.setProperty ("dataF32", "abc", nullptr); }), "dataF32" });
    cases.push_back ({ "not inflating", withBase ([&] (auto& b) { b.setProperty ("dataF32", notZlib, nullptr); }), "inflate" });
    cases.push_back ({ "inflating short", withBase ([&] (auto& b) { b.setProperty ("dataF32", shortTable, nullptr); }), "inflate" });
    cases.push_back ({ "other compression", withBase ([] (auto& b) { b.setProperty ("compression", "lz4", nullptr); }), "compression" });
    {
        auto tree = validTree();
        tree.getChildWithName ("transferFunction").setProperty ("tableSize", 8192, nullptr);
        cases.push_back ({ "other table size", bytesOf (tree), "tableSize" });
    }

    // Every case reuses one file name and rewrites the file before its run.
    for (const auto& c : cases)
    {
        const auto file = home.path().getChildFile ("bad.tfunc");
        if (c.bytes.isEmpty())
            ASSERT_TRUE (file.deleteFile() && file.create().wasOk()); // replaceWithData would delete it
        else
            ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        const auto r = run (runInspectCommand, "inspect", { file.getFullPathName().toStdString() });
        EXPECT_EQ (r.code, 1) << c.what;
        // Exactly one newline on err, whatever the cause of the failure.
        EXPECT_EQ (std::count (r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
        EXPECT_NE (r.err.find (c.expected), std::string::npos) << c.what << ": " << r.err;
        EXPECT_TRUE (r.out.empty()) << c.what;
    }

    // A missing file also exits with 1, while a call with no arguments exits with the separate
    // code 2.
    EXPECT_EQ (run (runInspectCommand, "inspect", { home.path().getChildFile ("missing.tfunc").getFullPathName().toStdString() }).code, 1);
    EXPECT_EQ (run (runInspectCommand, "inspect", {}).code, 2);
}

TEST (InspectCommand, FitWritesAPresetWithTheArtist)
{
    // Storing a setting starts a save timer, which needs JUCE running, as in the plug-in.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    testing_support::TempHome home;
    // The name is stored before fit runs, so the first fit, which has no --artist, must pick up
    // this name.
    setArtistName ("Stored Name");

    // A short stereo recording: left = x, right = tanh(2x).
    const auto wav = home.path().getChildFile ("take.wav");
    {
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
            new juce::FileOutputStream (wav), 48000.0, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        // 70000 samples of a 997 Hz sine, about 1.46 s at 48 kHz. The right channel is the left
        // one through tanh(2x), the same shape as curve().
        juce::AudioBuffer<float> buffer (2, 70000);
        for (int i = 0; i < 70000; ++i)
        {
            const float x = (float) std::sin (2.0 * 3.14159265358979 * 997.0 * i / 48000.0);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, std::tanh (2.0f * x));
        }
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    const auto preset = home.path().getChildFile ("Fuzz.tfunc");
    const auto byName = run (runFitCommand, "fit", { "--input", wav.getFullPathName().toStdString(),
                                                     "--out", preset.getFullPathName().toStdString() });
    ASSERT_EQ (byName.code, 0) << byName.err;
    auto info = run (runInspectCommand, "inspect", { preset.getFullPathName().toStdString() });
    EXPECT_NE (info.out.find ("\"Stored Name\""), std::string::npos) << info.out;

    // This fit writes to the same output path, overwriting the first preset, and --artist replaces
    // the stored name.
    const auto withArtist = run (runFitCommand, "fit", { "--input", wav.getFullPathName().toStdString(), "--artist", "Ada",
                                                         "--out", preset.getFullPathName().toStdString() });
    ASSERT_EQ (withArtist.code, 0) << withArtist.err;
    info = run (runInspectCommand, "inspect", { preset.getFullPathName().toStdString() });
    EXPECT_NE (info.out.find ("Artist:         \"Ada\""), std::string::npos) << info.out;
    EXPECT_NE (info.out.find ("Maximum:        1"), std::string::npos) << info.out;
}
