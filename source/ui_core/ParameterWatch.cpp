#include "ui_core/ParameterWatch.h"

#include <stdexcept>

namespace ui_core
{
    namespace display_detail
    {
        void RepaintOnMessageThread::request()
        {
            // Parameter notifications may come from the audio thread, where a component must not
            // be touched; the async updater's message is preallocated, so posting it is cheap.
            if (juce::MessageManager::existsAndIsCurrentThread())
            {
                cancelPendingUpdate();
                owner.repaint();
            }
            else
            {
                triggerAsyncUpdate();
            }
        }

        ParameterWatch::ParameterWatch (juce::AudioProcessorValueTreeState& state, const juce::StringArray& parameterIds,
                                        juce::Component& tab, Receiver receiver)
            : parameters (state), ids (parameterIds), receive (std::move (receiver)), repainter (tab)
        {
            for (const auto& id : ids)
            {
                // An ID the state does not know is a wiring mistake, never a default of 0.
                const auto* raw = parameters.getRawParameterValue (id);
                if (raw == nullptr)
                    throw std::logic_error ("no parameter \"" + id.toStdString() + "\" to watch");
                receive (id, raw->load());
                parameters.addParameterListener (id, this);
            }
        }

        ParameterWatch::~ParameterWatch()
        {
            for (const auto& id : ids)
                parameters.removeParameterListener (id, this);
        }

        void ParameterWatch::parameterChanged (const juce::String& parameterID, float newValue)
        {
            receive (parameterID, newValue);
            repainter.request();
        }
    }
}
