/*
 * Declares a two-way link between an InlineComboBox whose item IDs run from 1 upward and a choice
 * parameter, carried by a juce::ParameterAttachment the object owns; it keeps a reference to the
 * combo and a pointer to the parameter rather than copies of them.
 */
#pragma once

#include "ui_core/InlineComboBox.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace ui_panels
{
    // Binds an InlineComboBox (item IDs 1..n) to a choice parameter, in both directions.
    class InlineComboBoxAttachment
    {
    public:
        InlineComboBoxAttachment (juce::RangedAudioParameter& parameter, ui_core::InlineComboBox& combo,
                                  juce::UndoManager* undoManager = nullptr);
        ~InlineComboBoxAttachment();

    private:
        void parameterToCombo (float denormalisedValue);
        void comboToParameter (int selectedId);

        ui_core::InlineComboBox& combo;
        juce::RangedAudioParameter* parameter;
        std::unique_ptr<juce::ParameterAttachment> attachment;
        bool ignoreCallbacks = false;

        JUCE_DECLARE_NON_COPYABLE (InlineComboBoxAttachment)
    };
}
