/*
 * Keeps a choice parameter and an inline combo box in step, with combo ids equal to choice index +
 * 1. ParameterAttachment reports parameter changes to parameterToCombo, and onSelectionChange
 * sends user picks through comboToParameter as complete gestures. A parameter that is not a choice
 * is ignored both ways.
 */
#include "ui_panels/InlineComboBoxAttachment.h"

namespace ui_panels
{
    InlineComboBoxAttachment::InlineComboBoxAttachment (juce::RangedAudioParameter& parameterToUse,
                                                        ui_core::InlineComboBox& comboToUse,
                                                        juce::UndoManager* undoManager)
        : combo (comboToUse), parameter (&parameterToUse)
    {
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter, [this] (float value) { parameterToCombo (value); }, undoManager);

        combo.onSelectionChange = [this] (int id) { comboToParameter (id); };
        attachment->sendInitialUpdate();
    }

    InlineComboBoxAttachment::~InlineComboBoxAttachment()
    {
        // The callback captures this, so it is cleared before the attachment goes away.
        combo.onSelectionChange = nullptr;
    }

    void InlineComboBoxAttachment::parameterToCombo (float value)
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter);
        if (choice == nullptr)
            return;

        const int numChoices = choice->choices.size();
        const float normalised = parameter->convertTo0to1 (value);
        // The index is the normalised value scaled over the choices: with 3 choices, 0.5 gives
        // round(2 × 0.5) = 1, which selects id 2.
        const int index = numChoices < 2 ? 0 : juce::roundToInt ((float) (numChoices - 1) * normalised);

        // Stops the selection callback from writing the value straight back as a new gesture if
        // setSelectedId fires it.
        ignoreCallbacks = true;
        combo.setSelectedId (index + 1);
        ignoreCallbacks = false;
    }

    void InlineComboBoxAttachment::comboToParameter (int selectedId)
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter);
        if (ignoreCallbacks || choice == nullptr || attachment == nullptr)
            return;

        const int numChoices = choice->choices.size();
        const float normalised = numChoices < 2 ? 0.0f : (float) (selectedId - 1) / (float) (numChoices - 1);
        attachment->setValueAsCompleteGesture (parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
    }
}
