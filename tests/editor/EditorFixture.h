/*
 * Sets up a processor and its editor as a host would, with sample rate 48 kHz and 512-sample
 * blocks. TearDown destroys them in reverse order and pumps messages in between, so queued editor
 * work finishes while the processor still exists. The helpers set parameters in plain units, write
 * sample pairs into the capture ring, click buttons and wait for a fit. written counts samples
 * across calls, so each writePairs call carries on the same signal.
 */
#pragma once

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

// A processor and its editor under a temporary HOME, as a host would create them.
struct EditorFixture : ::testing::Test
{
    void SetUp() override
    {
        processor = std::make_unique<PluginAudioProcessor>();
        processor->prepareToPlay (48000.0, 512);
        // createEditor returns a base-class pointer. The cast yields null if the editor is of
        // another type, and the assert below catches that.
        editor.reset (dynamic_cast<PluginProcessorEditor*> (processor->createEditor()));
        ASSERT_NE (editor, nullptr);
    }

    void TearDown() override
    {
        editor.reset();
        testing_support::pumpMessages (10);
        processor.reset();
    }

    void setParam (const char* id, float value)
    {
        auto* p = processor->parameters.getParameter (id);
        // Converts the plain value to the normalised range that setValueNotifyingHost expects.
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // Writes pairs straight into the capture, as processBlock would.
    void writePairs (const std::function<double (int64_t)>& x, const std::function<double (int64_t)>& y, int count)
    {
        std::vector<double> xs ((size_t) count), ys ((size_t) count);
        for (int i = 0; i < count; ++i, ++written)
        {
            xs[(size_t) i] = x (written);
            ys[(size_t) i] = y (written);
        }
        processor->captureRing.writeBlock (xs.data(), ys.data(), count);
    }

    // A full ring of a 997 Hz sine through tanh(2x).
    void fillWithDevice (int count = 131072)
    {
        // The index carries on from written, so a second call continues the same waveform without
        // a phase jump.
        writePairs ([] (int64_t i) { return std::sin (2.0 * 3.14159265358979 * 997.0 * (double) i / 48000.0); },
                    [] (int64_t i) { return std::tanh (2.0 * std::sin (2.0 * 3.14159265358979 * 997.0 * (double) i / 48000.0)); },
                    count);
    }

    void click (juce::Button& button)
    {
        button.triggerClick();
        testing_support::pumpMessages (5);
    }

    bool waitForFit()
    {
        // Done when a raw table exists, no fit is running and the plot holds all 16384 points;
        // gives up after the 20000 limit.
        return testing_support::pumpUntil ([this] { return processor->hasRawTable && ! processor->isFitInProgress()
                                                        && editor->visualizer->getPoints().size() == 16384; }, 20000);
    }

    testing_support::TempHome home;
    std::unique_ptr<PluginAudioProcessor> processor;
    std::unique_ptr<PluginProcessorEditor> editor;
    int64_t written = 0;
};
