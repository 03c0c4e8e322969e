#pragma once

#include "ui_core/DisplayStyle.h"

#include <functional>

namespace ui_core
{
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
    }
}
