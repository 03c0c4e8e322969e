#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui_core
{
    // Shared by ScaleDisplay and SmoothingDisplay.
    struct DisplayStyle
    {
        juce::Font valueFont;
        juce::Font captionFont;
        juce::Colour captionColour { juce::Colours::grey };
        juce::Colour valueColour { juce::Colours::white };
        juce::Colour background { juce::Colours::transparentBlack };
        float backgroundAlpha = 0.0f;
        juce::Colour hoverBackground { juce::Colours::darkgrey };
        float hoverBackgroundAlpha = 0.3f;
        juce::Colour pressedBackground { juce::Colours::grey };
        float pressedBackgroundAlpha = 0.4f;
        juce::Colour hoverBorder { juce::Colours::lightgrey };
        float hoverBorderAlpha = 0.5f;
        float borderThickness = 1.0f;
        float cornerRadius = 4.0f;
        int insetX = 10;
        int insetY = 6;

        bool operator== (const DisplayStyle&) const noexcept = default;
    };

    // A rectangle whose chosen corners are rounded with cubic curves (control points 0.45 of the
    // radius from the corner); the radius is limited to half the width and half the height.
    juce::Path makeTabShape (juce::Rectangle<float> bounds, float cornerRadius, bool roundTop, bool roundBottom);

    namespace display_detail
    {
        // Hover/press state and the activity that both displays share.
        struct Activity
        {
            bool active = false;
            bool hovered = false;
            bool pressed = false;
        };

        // Caption and value rows of a tab.
        struct Rows
        {
            juce::Rectangle<int> caption;
            juce::Rectangle<int> value;
        };

        // What both display tabs do alike: the style, hover and press state, the activity tick
        // that opens and closes the owner's panel, and the tab's shape. A tab holds one, forwards
        // its mouse events to it and paints only its own texts.
        class TabBehaviour : private juce::Timer
        {
        public:
            // The hooks are the tab's own members; they are read when the activity changes.
            TabBehaviour (juce::Component& tab,
                          const std::function<void()>& onHoverStart, const std::function<void()>& onHoverEnd,
                          const std::function<bool()>& keepActiveA, const std::function<bool()>& keepActiveB);
            ~TabBehaviour() override;

            void setStyle (const DisplayStyle& newStyle);
            const DisplayStyle& getStyle() const noexcept { return style; }
            const Activity& getActivity() const noexcept { return activity; }

            // Drops the active state without calling onHoverEnd.
            void clearActive();

            void mouseEnter();
            void mouseExit();
            void setPressed (bool isDown);

            // One activity tick: the tab stays active while hovered or while a keep-active hook holds.
            void tick();

            // Steps 1 to 4 of the tab paint: shape, fill and hover border. Returns the opacity factor
            // for the texts (0.4 while disabled).
            float paintTab (juce::Graphics& g) const;
            Rows rows() const;

        private:
            void timerCallback() override { tick(); }

            juce::Component& owner;
            const std::function<void()>& hoverStart;
            const std::function<void()>& hoverEnd;
            const std::function<bool()>& keepA;
            const std::function<bool()>& keepB;
            DisplayStyle style;
            Activity activity;
        };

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
        // the message thread.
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
