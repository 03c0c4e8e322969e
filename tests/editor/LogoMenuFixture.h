#pragma once

#include "EditorFixture.h"
#include "ui_core/ThemeOverlayPanel.h"

// The editor with a pointer the test moves: the timer's hover test reads it instead of the real mouse.
struct LogoMenuFixture : EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        editor->logoMenu.pointerScreenPosition = [this] { return pointer; };
        pointAt (*editor->visualizer, { 300, 200 });
    }

    void pointAt (juce::Component& component, juce::Point<int> local)
    {
        pointer = component.localPointToGlobal (local);
    }

    // A left-button event at the position, as the framework would deliver it to the target.
    static juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position)
    {
        return testing_support::mouseEvent (target, position, juce::ModifierKeys::leftButtonModifier);
    }

    // The pointer arrives over the logo; the editor hears of it as the logo's mouse listener.
    void hoverLogo()
    {
        pointAt (*editor->logoButton, { 34, 34 });
        editor->mouseEnter (mouseEvent (*editor->logoButton, { 34.0f, 34.0f }));
    }

    // A press and release inside a component, delivered synchronously as the framework would.
    static void clickWithMouse (juce::Component& target)
    {
        const auto centre = target.getLocalBounds().getCentre().toFloat();
        target.mouseDown (mouseEvent (target, centre));
        target.mouseUp (mouseEvent (target, centre));
    }

    ui_core::ThemeOverlayPanel& overlay() { return *editor->colourOverlay.getPanel(); }

    juce::Point<int> pointer;
};
