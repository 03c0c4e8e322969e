// The plug-in's editor opened and closed by a VST3 host while audio runs and parameters move.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST (HostedEditor, OpensAndClosesRepeatedlyWhileAudioRuns)
{
    juce::String error;
    auto plugin = testing_support::loadVst3 (testing_support::builtBundlePath(), 48000.0, 256, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (48000.0, 256);
    ASSERT_TRUE (plugin->hasEditor());

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (4, 256);
        juce::MidiBuffer midi;
        juce::Random random (3);
        auto params = plugin->getParameters();
        int block = 0;
        while (! stop.load())
        {
            for (int ch = 0; ch < 4; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, std::sin (0.05f * (float) (i + block * 256 + ch)));
            // Automation from the audio thread, as hosts do.
            auto* p = params[random.nextInt (params.size())];
            p->setValueNotifyingHost (random.nextFloat());
            plugin->processBlock (buffer, midi);
            ++block;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    for (int round = 0; round < 20; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 700);
        EXPECT_EQ (editor->getHeight(), 550);
        editor->addToDesktop (0);
        editor->setVisible (true);
        testing_support::pumpMessages (60);
        editor->setVisible (false);
        editor->removeFromDesktop();
        editor.reset();
        testing_support::pumpMessages (10);
    }

    stop.store (true);
    audio.join();
    plugin->releaseResources();
}
