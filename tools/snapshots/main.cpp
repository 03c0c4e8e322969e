// Renders the editor in its main states into PNG files, without a display, so the interface can
// be reviewed without a host.
//   tarnwell-snapshots [OUTPUT_FOLDER]     (default: ./snapshots)
#include "editor/PluginEditor.h"
#include "platform/AtomicFileWrite.h"
#include "processor/PluginProcessor.h"
#include "ui_core/ThemeOverlayPanel.h"
#include "update/UpdateCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // A device under test: an asymmetric soft clip, fed a 997 Hz sine; X on the sidechain. Its
    // output arrives `late` samples after its input.
    void feed (PluginAudioProcessor& processor, int numSamples, bool sidechain, double late = 0.0)
    {
        // Static, so the sine's phase runs on across calls: each feed starts where the last one
        // stopped, and a later call with `late` delays only the output against that shared clock.
        static int64_t position = 0;
        juce::MidiBuffer midi;
        const int block = 512;
        // Whole blocks only, so the count rounds up: 8192 samples is 16 blocks, and 140000 becomes
        // 274 blocks (140288 samples).
        for (int done = 0; done < numSamples; done += block)
        {
            // Channels 0 and 1 carry the device output y on the main bus; with the sidechain,
            // channels 2 and 3 carry the input x.
            juce::AudioBuffer<double> buffer (sidechain ? 4 : 2, block);
            for (int i = 0; i < block; ++i, ++position)
            {
                const double x = 0.9 * std::sin (2.0 * pi * 997.0 * (double) position / 48000.0);
                const double xLate = 0.9 * std::sin (2.0 * pi * 997.0 * ((double) position - late) / 48000.0);
                // Subtracting tanh (0.3) puts y at zero when the input is zero, while the 0.3
                // offset makes the clip asymmetric: for xLate = 0.9, y = tanh (2.55) - tanh (0.3).
                const double y = std::tanh (2.5 * xLate + 0.3) - std::tanh (0.3);
                buffer.setSample (0, i, y);
                buffer.setSample (1, i, y);
                if (sidechain)
                {
                    buffer.setSample (2, i, x);
                    buffer.setSample (3, i, x);
                }
            }
            processor.processBlock (buffer, midi);
        }
    }

    int failedSaves = 0;

    void save (juce::Component& component, const juce::File& file)
    {
        // Includes the child components, at scale 1.
        auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
        juce::MemoryOutputStream png;
        // The PNG is encoded in memory first, and the file is replaced only if encoding succeeded.
        const auto written = juce::PNGImageFormat().writeImageToStream (image, png)
                                 ? platform::replaceFileAtomically (file, png.getData(), png.getDataSize())
                                 : juce::Result::fail ("cannot encode " + file.getFullPathName());
        if (written.failed())
        {
            std::cerr << written.getErrorMessage() << "\n";
            // A failed save is counted and the run goes on with the remaining states; the count
            // decides the exit code.
            ++failedSaves;
            return;
        }
        std::cout << file.getFullPathName() << "\n";
    }

    void waitForFit (PluginAudioProcessor& processor)
    {
        // One 20 ms round lets the freeze start a fit before the loop checks its state.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        // At most 400 rounds of 25 ms (about 10 s), after which the snapshot is taken whatever the
        // fit's state.
        for (int i = 0; i < 400 && (processor.getFitState() != PluginAudioProcessor::FitState::landed
                                    || processor.isFitInProgress()); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (25);
    }

    juce::MouseEvent pointerAt (juce::Component& component, juce::Point<float> position)
    {
        const auto now = juce::Time::getCurrentTime();
        // No modifiers, zero pressure and tilt, mouse-down at the same point and time, one click,
        // not dragged.
        return { juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &component, &component, now, position, now, 1, false };
    }

    void settle (PluginProcessorEditor& editor, int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            // The editor's timer is driven by hand, and the dispatch loop then delivers whatever
            // the tick posted.
            editor.runTimerTick();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // getChildFile also accepts an absolute path as the argument.
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "snapshots");
    folder.createDirectory();

    PluginAudioProcessor processor;
    // Same rate as the 48000 in feed, so 997 Hz lands where the plot expects it.
    processor.prepareToPlay (48000.0, 512);
    std::unique_ptr<PluginProcessorEditor> editor (dynamic_cast<PluginProcessorEditor*> (processor.createEditor()));

    // The host has left the sidechain unconnected: the warning shows.
    auto layout = processor.getBusesLayout();
    // Bus 1 is the sidechain; with it disabled, feed is called without sidechain channels.
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::disabled();
    processor.setBusesLayout (layout);
    feed (processor, 8192, false);
    settle (*editor, 3);
    save (*editor, folder.getChildFile ("sidechain-warning.png"));

    // "Check for Updates..." while the warning shows: the dialog lies above it.
    editor->showUpdateOverlay();
    save (*editor, folder.getChildFile ("update-over-sidechain-warning.png"));
    editor->dismissUpdateOverlay();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // Restores the sidechain before the four-channel feeds that follow.
    processor.enableAllBuses();

    const auto& parameters = processor.parameterHandles;
    parameters.latencyX.set (0.0f);
    // About 2.9 s of audio at 48 kHz, enough to fill the capture before the transfer view is shot.
    feed (processor, 140000, true);
    settle (*editor, 3);
    save (*editor, folder.getChildFile ("live-tfunc.png"));

    parameters.visualizationMode.set (1.0f);
    parameters.timeWindow.set (1.0f);
    feed (processor, 4096, true);
    settle (*editor, 3);
    save (*editor, folder.getChildFile ("live-time.png"));

    parameters.visualizationMode.set (0.0f);
    settle (*editor, 1);
    editor->freezeButton->triggerClick();
    waitForFit (processor);
    // Forty timer ticks after the fit has landed let the frozen display settle before it is saved.
    settle (*editor, 40);
    save (*editor, folder.getChildFile ("frozen.png"));

    // The pointer on the verdict line: the figures behind it.
    editor->statusLine->mouseEnter (pointerAt (*editor->statusLine, { 100.0f, 10.0f }));
    save (*editor, folder.getChildFile ("frozen-figures.png"));
    editor->statusLine->mouseExit (pointerAt (*editor->statusLine, { 100.0f, 100.0f }));

    // The device's output arrives 2.5 samples late: the line offers the lag that cancels it.
    editor->playButton->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // Only the output is delayed: y trails x by 2.5 samples, about 52 microseconds at 48 kHz.
    feed (processor, 140000, true, 2.5);
    settle (*editor, 1);
    editor->freezeButton->triggerClick();
    waitForFit (processor);
    settle (*editor, 40);
    save (*editor, folder.getChildFile ("frozen-lag.png"));

    // The logo menu with the pointer resting on its middle item.
    editor->showLogoMenu();
    // If child 1 is not a Button, the menu is saved without a highlighted item.
    if (auto* item = dynamic_cast<juce::Button*> (editor->logoMenu.getPanel()->getChildComponent (1)))
        item->setState (juce::Button::buttonOver);
    save (*editor, folder.getChildFile ("logo-menu.png"));
    editor->closeLogoMenu();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    editor->showThemeOverlay();
    save (*editor, folder.getChildFile ("colour-overlay.png"));

    // Glow switched off: the Glow Amount row dims and its track goes.
    editor->colourOverlay.getPanel()->glowToggle.setToggleState (false, juce::sendNotificationSync);
    save (*editor, folder.getChildFile ("colour-overlay-glow-off.png"));
    editor->colourOverlay.getPanel()->cancelBtn.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    // The update dialog's states, filled as replies from the service would fill them.
    editor->showUpdateOverlay();
    save (*editor, folder.getChildFile ("update-waiting.png"));
    const juce::String current (update::currentPluginVersion);
    // A reply naming the running version itself yields the up-to-date state.
    editor->handleUpdateCheckResult ("{\"version\":\"" + current + "\"}", current);
    save (*editor, folder.getChildFile ("update-up-to-date.png"));
    editor->showUpdateOverlay();
    // A reply naming version 1.2.0 with a download link and a list of changes fills the available
    // state.
    editor->handleUpdateCheckResult (R"({"version":"1.2.0","downloadWindows":"https://example.com/tarnwell-probe",)"
                                     R"("changes":["Faster ODR fits on long captures","Colour dialog remembers glow"]})",
                                     current);
    save (*editor, folder.getChildFile ("update-available.png"));
    editor->dismissUpdateOverlay();

    // The editor is destroyed while the processor it refers to still exists.
    editor = nullptr;
    return failedSaves == 0 ? 0 : 1;
}
