// Writes the starting corpora of the fuzz targets: the kinds of files the tests and the tools
// make (plug-in state, presets, WAV and AIFF captures, update replies), kept small so that the
// fuzzer mutates quickly. Usage: tarnwell-fuzz-seeds FOLDER (one subfolder per target).
#include "estimation/EstimationGrid.h"
#include "presets/PresetCodec.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

namespace
{
    // Creates the folder if needed and replaces any file of that name, so rerunning the tool
    // overwrites earlier seeds. Returns false when the file could not be written.
    bool write (const juce::File& folder, const juce::String& name, const void* data, size_t size)
    {
        folder.createDirectory();
        return folder.getChildFile (name).replaceWithData (data, size);
    }

    bool writeAudio (const juce::File& folder, const juce::String& name, juce::AudioFormat& format, int channels,
                     int bits, int frames)
    {
        juce::MemoryBlock bytes;
        {
            // The writer owns the stream and is created with no metadata and quality index 0. The
            // enclosing block destroys it before the bytes are saved, so the header it finishes on
            // destruction is included.
            std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
                new juce::MemoryOutputStream (bytes, false), 48000.0, (unsigned int) channels, bits, {}, 0));
            if (writer == nullptr)
                return false;
            juce::AudioBuffer<float> buffer (channels, frames);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < frames; ++i)
                {
                    // A 997 Hz sine at 0.8 amplitude sampled at 48 kHz; the 64 frames cover about
                    // 1.33 cycles (64 × 997 / 48000).
                    const double x = 0.8 * std::sin (2.0 * 3.14159265358979 * 997.0 * i / 48000.0);
                    // The second channel is tanh(2x), so stereo files carry two different but
                    // related signals rather than copies.
                    buffer.setSample (c, i, (float) (c == 0 ? x : std::tanh (2.0 * x)));
                }
            if (! writer->writeFromAudioSampleBuffer (buffer, 0, frames))
                return false;
        }
        return write (folder, name, bytes.getData(), bytes.getSize());
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: tarnwell-fuzz-seeds FOLDER\n";
        return 2;
    }

    // Kept alive until main returns, covering the processor and the format writers created below.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto root = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    bool ok = true;

    {
        const auto folder = root.getChildFile ("state");
        PluginAudioProcessor processor;
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        ok &= write (folder, "default.state", state.getData(), state.getSize());

        // Each listed parameter is set to 0.75 of its normalised range, so the second state
        // differs from the default in several values.
        for (const char* id : { "latencyX", "smoothing", "captureAlgorithm", "captureLength" })
        {
            auto* parameter = processor.parameters.getParameter (id);
            parameter->setValueNotifyingHost (0.75f);
        }
        state.reset();
        processor.getStateInformation (state);
        ok &= write (folder, "changed.state", state.getData(), state.getSize());

        // A well-formed ValueTree stream rooted at a type named Other, holding a mixed array
        // property and one child.
        juce::MemoryOutputStream other;
        juce::ValueTree tree ("Other");
        tree.setProperty ("list", juce::Array<juce::var> { 1, 2.5, "three", juce::var (juce::Array<juce::var> { true }) }, nullptr);
        tree.appendChild (juce::ValueTree ("Child"), nullptr);
        tree.writeToStream (other);
        ok &= write (folder, "other-type.state", other.getData(), other.getDataSize());
    }

    {
        const auto folder = root.getChildFile ("preset");
        // Three tables of tableSize entries: the grid positions themselves, tanh(2x) divided by
        // tanh(2) so that an input of 1 maps to 1, and a constant 0.25.
        const auto n = (size_t) estimation::tableSize;
        std::vector<double> identity (n), curve (n), flat (n, 0.25);
        for (int i = 0; i < estimation::tableSize; ++i)
        {
            identity[(size_t) i] = estimation::gridX (i);
            curve[(size_t) i] = std::tanh (2.0 * identity[(size_t) i]) / std::tanh (2.0);
        }
        // Each preset pairs a table with an artist name: an empty one, plain ASCII, and UTF-8 text
        // with a non-ASCII letter, decoded with fromUTF8.
        for (const auto& [name, table, artist] : { std::make_tuple ("identity.tfunc", &identity, ""),
                                                   std::make_tuple ("tanh.tfunc", &curve, "Ada"),
                                                   std::make_tuple ("flat.tfunc", &flat, "\xc3\x9cmlaut") })
        {
            const auto preset = encodePreset (*table, juce::String::fromUTF8 (artist));
            // A seed counts only if encoding succeeded and the file was written; a failed encoding
            // leaves no file.
            ok &= preset.ok && write (folder, name, preset.data.getData(), preset.data.getSize());
        }
    }

    {
        const auto folder = root.getChildFile ("audio");
        juce::WavAudioFormat wav;
        juce::AiffAudioFormat aiff;
        // Every audio seed is 64 frames long; the seeds vary the container, the channel count and
        // the bit depth, from 8 to 32.
        ok &= writeAudio (folder, "stereo-16.wav", wav, 2, 16, 64);
        ok &= writeAudio (folder, "stereo-24.wav", wav, 2, 24, 64);
        ok &= writeAudio (folder, "stereo-float.wav", wav, 2, 32, 64);
        ok &= writeAudio (folder, "mono-8.wav", wav, 1, 8, 64);
        ok &= writeAudio (folder, "stereo-16.aiff", aiff, 2, 16, 64);
        ok &= writeAudio (folder, "mono-24.aiff", aiff, 1, 24, 64);
    }

    {
        const auto folder = root.getChildFile ("update");
        // Reply bodies range from a bare version and a full reply with link and change list,
        // through other link schemes and nested change entries, to a top-level array and non-JSON
        // text.
        const char* replies[] = {
            R"({"version":"1.1.1"})",
            R"({"version":"1.2.0","downloadWindows":"https://downloads.example/tarnwell-probe","changes":["Faster fit","New theme"]})",
            R"({"version":"1.1.1","downloadWindows":"http://downloads.example/p"})",
            R"j({"version":"2.0.0","downloadWindows":"javascript:alert(1)","changes":[["nested"],{"a":1},3]})j",
            R"(["1.2.0"])",
            "<html>hello</html>",
        };
        int n = 0;
        // Files are numbered from 1 in list order, reply-1.json to reply-6.json.
        for (const char* reply : replies)
            ok &= write (folder, "reply-" + juce::String (++n) + ".json", reply, std::strlen (reply));
    }

    if (! ok)
        std::cerr << "tarnwell-fuzz-seeds: could not write every seed into " << root.getFullPathName() << "\n";
    // Exit code 2 means bad usage, 1 means at least one seed is missing, and 0 means all seeds
    // were written.
    return ok ? 0 : 1;
}
