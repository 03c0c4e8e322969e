#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui_core
{
    namespace display_detail
    {
        // Repaints the owner on the message thread, whichever thread asks.
        class RepaintOnMessageThread : private juce::AsyncUpdater
        {
        public:
            explicit RepaintOnMessageThread (juce::Component& c) : owner (c) {}
            ~RepaintOnMessageThread() override { cancelPendingUpdate(); }

            void request();

        private:
            void handleAsyncUpdate() override { owner.repaint(); }
            juce::Component& owner;
        };

        // Listens to a tab's parameters. The receiver gets each parameter's current value at the
        // start and every change after, on whichever thread it comes; the tab is then repainted on
        // the message thread. An ID the state does not know throws std::logic_error.
        class ParameterWatch : private juce::AudioProcessorValueTreeState::Listener
        {
        public:
            using Receiver = std::function<void (const juce::String& parameterID, float newValue)>;

            ParameterWatch (juce::AudioProcessorValueTreeState& state, const juce::StringArray& parameterIds,
                            juce::Component& tab, Receiver receiver);
            ~ParameterWatch() override;

        private:
            void parameterChanged (const juce::String& parameterID, float newValue) override;

            juce::AudioProcessorValueTreeState& parameters;
            const juce::StringArray ids;
            const Receiver receive;
            RepaintOnMessageThread repainter;

            JUCE_DECLARE_NON_COPYABLE (ParameterWatch)
        };
    }
}
