// tarnwell-probe demo: the whole measurement in one process, with the real processor and
// editor and no host: a test tone through a built-in device, freeze, fit, save, picture.

#include "Subcommands.h"

#include "editor/PluginEditor.h"
#include "estimation/EstimationGrid.h"
#include "estimation/MeasurementReport.h"
#include "presets/PresetLibrary.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <ostream>

namespace
{
// Printed for --help. Its numbers (997 Hz, 48 kHz, the curve, 3 samples, 512-sample blocks)
// describe the constants and demoDevice below, so a change to one should change the other.
const char* const demoHelp = R"(usage: tarnwell-probe demo [options]

Measures a built-in device the way a user would in a host: a full-scale 997 Hz sine at
48 kHz runs through an asymmetric soft clip, y = tanh(2.5x + 0.3) - tanh(0.3), delayed by
3 samples; the device's input goes to the plug-in's sidechain and its output to the main
input, in blocks of 512 samples. "Latency X" is set to 3, the freeze button is clicked,
and the fitted curve is saved as "Demo.tfunc" in your preset folder together with a
picture of the frozen editor, "Demo.png".

Options:
  --seconds S     length of the test tone (default 3; at least enough for the capture)
  --out-dir DIR   where to write Demo.tfunc and Demo.png (default: your preset folder)
  --help          show this text

Prints the preset's path, the picture's path, the measurement's verdict (the line the
picture shows above the curve) and the largest difference between the measured curve and
the device's true curve, both normalised to peak 1.
)";

constexpr double pi = 3.14159265358979323846;
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// The device's delay in samples. runDemoCommand both delays the tone by this amount and sets
// Latency X to it, so the plug-in's alignment cancels the lag exactly.
constexpr int deviceLatency = 3;

// Subtracting tanh(0.3) makes f(0) = 0. The curve is lopsided over -1 to 1: f(1) ≈ 0.993 - 0.291 ≈
// 0.701, while f(-1) ≈ -0.976 - 0.291 ≈ -1.267.
double demoDevice (double x)
{
    return std::tanh (2.5 * x + 0.3) - std::tanh (0.3);
}

// The device's true curve over the table's x, normalised to peak 1 like the fit.
double largestDeviation (const PluginAudioProcessor& processor)
{
    const int size = estimation::tableSize;
    std::vector<double> truth ((size_t) size);
    // peak is the largest |f| over the grid, about 1.267 at the negative end by the numbers above.
    // The true curve is divided by it so it can be compared with the fit, which is also normalised
    // to peak 1.
    double peak = 0.0;
    for (int i = 0; i < size; ++i)
    {
        truth[(size_t) i] = demoDevice (estimation::gridX (i));
        peak = std::max (peak, std::abs (truth[(size_t) i]));
    }

    // worst is the largest absolute difference over all table points. Each entry of the
    // processor's transferFunction is read atomically through load().
    double worst = 0.0;
    for (int i = 0; i < size; ++i)
        worst = std::max (worst, std::abs (processor.transferFunction[(size_t) i].load() - truth[(size_t) i] / peak));
    return worst;
}
} // namespace

int runDemoCommand (cli::Invocation& invocation)
{
    // Each option name is paired with whether it takes a value.
    const cli::Options options (invocation.args, { { "--seconds", true }, { "--out-dir", true }, { "--help", false } });
    if (options.has ("--help"))
    {
        invocation.out << demoHelp;
        return 0;
    }

    // The default is 3 s. The range is checked before JUCE starts, so a bad value exits as a usage
    // error without a processor being created.
    const double seconds = options.has ("--seconds") ? cli::parseNumber ("--seconds", *options.get ("--seconds")) : 3.0;
    if (seconds <= 0.0 || seconds > 600.0)
        throw cli::usageError ("--seconds must be above 0 and at most 600");

    // The processor, editor and message manager need JUCE's GUI side running. Because this object
    // is declared before them, it is destroyed after them.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    PluginAudioProcessor processor;
    // Rate and block size are set before prepareToPlay, in the order a host uses before playback.
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    // createEditor returns a generic editor. The cast gives access to freezeButton, visualizer and
    // runTimerTick; a null result means the editor is of another type.
    std::unique_ptr<PluginProcessorEditor> editor (dynamic_cast<PluginProcessorEditor*> (processor.createEditor()));
    if (editor == nullptr)
        throw cli::Failure ("the plug-in's editor could not be created");

    // Setting Latency X to 3 delays the sidechain by the same 3 samples the device adds, so X and
    // Y line up when the capture is fitted.
    processor.parameterHandles.latencyX.set ((float) deviceLatency);

    // Host-sized blocks: main input = the device's output (Y), sidechain = its input (X).
    const auto totalSamples = (juce::int64) std::ceil (seconds * sampleRate);
    // Four channels: 0 and 1 carry the main input (Y) and 2 and 3 carry the sidechain (X), as the
    // loop fills them.
    juce::AudioBuffer<double> buffer (4, blockSize);
    juce::MidiBuffer midi;
    // Every block holds 512 samples except the last. With 3 s, totalSamples = 144000, giving 281
    // full blocks and a final block of 144000 - 281·512 = 128 samples.
    for (juce::int64 start = 0; start < totalSamples; start += blockSize)
    {
        const int n = (int) std::min<juce::int64> (blockSize, totalSamples - start);
        // avoidReallocating keeps the storage when the last block shrinks. Existing content need
        // not be kept because every sample is rewritten.
        buffer.setSize (4, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            const auto t = (double) (start + i);
            const double x = std::sin (2.0 * pi * 997.0 * t / sampleRate);
            // The same tone 3 samples earlier, so y(t) = f(x(t - 3)), which is the device's lag.
            const double delayedX = std::sin (2.0 * pi * 997.0 * (t - deviceLatency) / sampleRate);
            const double y = demoDevice (delayedX);
            buffer.setSample (0, i, y);
            buffer.setSample (1, i, y);
            buffer.setSample (2, i, x);
            buffer.setSample (3, i, x);
        }
        processor.processBlock (buffer, midi);
        editor->runTimerTick(); // the live display keeps up as it would in a host
    }

    // False means too few samples reached the capture. The check must come before the freeze
    // click.
    if (! processor.isCaptureComplete())
        throw cli::Failure ("the test tone is too short for the capture length; use a longer --seconds");

    // The click goes through the editor's own button, as a user's click would, and starts the fit.
    editor->freezeButton->triggerClick();

    auto* messageManager = juce::MessageManager::getInstance();
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    // Waits until the fit has landed, no fit is still in progress and the visualizer holds a full
    // table of points. Each pass pumps messages for 10 ms and ticks the editor's timer so the
    // result reaches the display; the loop gives up after 60 s.
    while (! (processor.getFitState() == PluginAudioProcessor::FitState::landed && ! processor.isFitInProgress()
              && editor->visualizer->getPoints().size() == (size_t) estimation::tableSize))
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            throw cli::Failure ("the fit did not finish within a minute");
        messageManager->runDispatchLoopUntil (10);
        editor->runTimerTick();
    }

    // Let the glow settle, and the status line take the verdict, before the picture is taken.
    messageManager->runDispatchLoopUntil (600);

    // --out-dir replaces the preset library's user folder.
    const juce::File folder = options.has ("--out-dir") ? cli::fileArgument (*options.get ("--out-dir"))
                                                        : processor.presetLibrary->getUserFolder();
    if (! folder.createDirectory())
        throw cli::Failure ("cannot create " + folder.getFullPathName().toStdString());

    const auto presetFile = folder.getChildFile ("Demo.tfunc");
    // On failure, the library's last save error becomes the message.
    if (! processor.presetLibrary->saveToFile (presetFile))
        throw cli::Failure (processor.presetLibrary->getLastSaveError().toStdString());

    const auto pictureFile = folder.getChildFile ("Demo.png");
    // Snapshots the whole editor, child components included, at scale 1.
    const auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    {
        juce::MemoryOutputStream png;
        if (! juce::PNGImageFormat().writeImageToStream (picture, png))
            throw cli::Failure ("cannot encode the picture " + pictureFile.getFullPathName().toStdString());
        cli::writeFilesAtomically ({ { pictureFile, std::string (static_cast<const char*> (png.getData()), png.getDataSize()) } });
    }

    // Computed before the editor is destroyed; it reads only the processor.
    const double deviation = largestDeviation (processor);
    editor = nullptr;
    // A glow repaint may still be scheduled; let it find the editor gone before JUCE shuts down.
    messageManager->runDispatchLoopUntil (50);

    // The verdict uses the same verdictLine as the status line shown in the picture.
    invocation.out << "Device: tanh(2.5x + 0.3) - tanh(0.3), 3 samples late; 997 Hz sine at 48 kHz, "
                   << seconds << " s in blocks of " << blockSize << "\n"
                   << "Preset:  " << presetFile.getFullPathName() << "\n"
                   << "Picture: " << pictureFile.getFullPathName() << "\n"
                   << "Verdict: " << verdictLine (processor.getFitReport()) << "\n"
                   << "Largest difference from the true curve (peak 1): " << juce::String (deviation, 6) << "\n";
    return 0;
}
