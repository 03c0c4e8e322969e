#pragma once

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

        bool operator== (const DisplayStyle&) const noexcept;
        bool operator!= (const DisplayStyle& other) const noexcept { return ! operator== (other); }
    };

    // A rectangle whose chosen corners are rounded with cubic curves (control points 0.45 of the
    // radius from the corner); the radius is limited to half the width and half the height.
    juce::Path makeTabShape (juce::Rectangle<float> bounds, float cornerRadius, bool roundTop, bool roundBottom);

    namespace display_detail
    {
        // Hover/press state and the activity tick that both displays share.
        struct Activity
        {
            bool active = false;
            bool hovered = false;
            bool pressed = false;
        };

        // One activity tick. Returns true when the state changed (and the tab needs a repaint).
        bool tick (juce::Component& tab, Activity& activity,
                   const std::function<bool()>& keepActiveA, const std::function<bool()>& keepActiveB,
                   const std::function<void()>& onHoverStart, const std::function<void()>& onHoverEnd);

        // Caption and value rows of a tab.
        struct Rows
        {
            juce::Rectangle<int> caption;
            juce::Rectangle<int> value;
        };
        Rows rows (const DisplayStyle& style, int width, int height);

        // Steps 1 to 4 of the tab paint: shape, fill and hover border. Returns the opacity factor
        // for the texts (0.4 while disabled).
        float paintTab (juce::Graphics& g, const juce::Component& tab, const DisplayStyle& style, const Activity& activity);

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
    }
}
