#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui_core
{
    struct TooltipPanelStyle
    {
        juce::Colour background { 0xff1a1a1a };
        juce::Colour text { 0xff888888 };
        juce::Font font;
        int insetX = 16;
        float cornerRadius = 0.0f;
        juce::Colour border { juce::Colours::transparentBlack };
        float borderThickness = 0.0f;
        float backgroundOpacity = 1.0f;

        bool operator== (const TooltipPanelStyle&) const noexcept = default;
    };

    // A status line showing the tooltip of whatever control inside the watched component is under
    // the mouse. A text too long for the line waits, scrolls to its end, waits and jumps back.
    // It never takes clicks, so whatever lies behind it stays usable.
    class TooltipDisplayPanel : public juce::Component, private juce::Timer
    {
    public:
        static constexpr int idleIntervalMs = 100;
        static constexpr int scrollIntervalMs = 33;
        static constexpr int pauseTickCount = 60;

        TooltipDisplayPanel();
        ~TooltipDisplayPanel() override;

        void setStyle (const TooltipPanelStyle& newStyle);
        const TooltipPanelStyle& getStyle() const noexcept { return style; }

        // The component whose controls are watched (not owned; usually the editor).
        void setWatchedComponent (juce::Component* root);

        const juce::String& getText() const noexcept { return text; }
        float getScrollOffset() const noexcept { return scrollOffset; }
        int getPauseTicks() const noexcept { return pauseTicks; }
        bool isScrolling() const noexcept { return scrolling; }
        int getCurrentInterval() const noexcept { return getTimerInterval(); }

        // How far the text overhangs the line, in whole pixels (<= 0 when it fits).
        float getOverflow() const;

        // The tooltip of the deepest visible control at a point of root (empty when none).
        static juce::String tooltipAt (juce::Component& root, juce::Point<int> positionInRoot);

        // One tick with the text currently under the mouse; the timer calls it with the text found
        // at the mouse position.
        void advance (const juce::String& textUnderMouse);

        void paint (juce::Graphics&) override;
        void timerCallback() override;

    private:
        TooltipPanelStyle style;
        juce::Component::SafePointer<juce::Component> watched;
        juce::String text;
        float scrollOffset = 0.0f;
        int pauseTicks = 0;
        bool scrolling = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TooltipDisplayPanel)
    };
}
