/*
 * Carries the shared part of a display tab. It stores the style and repaints the owner only when
 * the style really changes. It tracks hovered, pressed and active flags from the forwarded mouse
 * calls. It paints the tab's fill and border and splits its area into caption and value rows.
 * Activity is decided in tick, which runs at once on mouse enter and then every 100 ms from the
 * timer. tick fires the start hook only when the tab becomes active and the end hook only when it
 * stops being active.
 */
#include "ui_core/TabBehaviour.h"

#include "ui_core/Theme.h"

namespace ui_core
{
    namespace display_detail
    {
        TabBehaviour::TabBehaviour (juce::Component& tab,
                                    const std::function<void()>& onHoverStart, const std::function<void()>& onHoverEnd,
                                    const std::function<bool()>& keepActiveA, const std::function<bool()>& keepActiveB)
            : owner (tab), hoverStart (onHoverStart), hoverEnd (onHoverEnd), keepA (keepActiveA), keepB (keepActiveB)
        {
        }

        // Stops the timer before the members that timerCallback reads are destroyed.
        TabBehaviour::~TabBehaviour() { stopTimer(); }

        void TabBehaviour::setStyle (const DisplayStyle& newStyle)
        {
            // An equal style returns early, so pushing the same preset again costs no repaint.
            if (newStyle == style)
                return;

            style = newStyle;
            owner.repaint();
        }

        void TabBehaviour::clearActive()
        {
            if (! activity.active)
                return;

            activity.active = false;
            owner.repaint();
        }

        void TabBehaviour::mouseEnter()
        {
            if (! owner.isEnabled())
                return;

            activity.hovered = true;
            owner.repaint();
            // mouseExit does not stop the timer, so ticks keep running after the pointer leaves.
            // That lets the active state end later, once neither the pointer nor a keep hook holds
            // it. The immediate tick makes the tab active without waiting 100 ms.
            startTimer (100);
            tick();
        }

        void TabBehaviour::mouseExit()
        {
            activity.hovered = false;
            owner.repaint();
        }

        void TabBehaviour::setPressed (bool isDown)
        {
            activity.pressed = isDown;
            owner.repaint();
        }

        void TabBehaviour::tick()
        {
            // The hover flag is kept by the tab's own enter/exit events; the pointer position covers
            // a pointer that rests on the tab without having entered it.
            const auto inside = activity.hovered || owner.getLocalBounds().contains (owner.getMouseXYRelative());
            // An empty hook counts as false, so a tab with no keep hooks stays active only while
            // the pointer is on it.
            const auto a = keepA != nullptr && keepA();
            const auto b = keepB != nullptr && keepB();

            if (inside || a || b)
            {
                // The start hook fires only on the change from inactive to active, not on every
                // tick that finds the tab hovered. After clearActive, the next such tick fires it
                // again.
                if (activity.active)
                    return;

                activity.active = true;
                if (hoverStart != nullptr)
                    hoverStart();
                owner.repaint();
                return;
            }

            if (! activity.active)
                return;

            activity.active = false;
            if (hoverEnd != nullptr)
                hoverEnd();
            owner.repaint();
        }

        Rows TabBehaviour::rows() const
        {
            const auto w = juce::jmax (0, owner.getWidth() - 2 * style.insetX);
            const auto h = juce::jmax (0, owner.getHeight() - 2 * style.insetY);
            // The caption gets the upper half, rounded down, and the gap is at most 2 pixels and
            // never more than what remains. For example, height 40 with insetY 2 gives h = 36: the
            // caption is at y 2 with height 18, and the value is at y 22 with height 16. When h is
            // 1, the gap becomes 1 and the value height 0, never negative.
            const auto hc = h / 2;
            const auto gap = juce::jmin (h - hc, 2);
            return { { style.insetX, style.insetY, w, hc },
                     { style.insetX, style.insetY + hc + gap, w, h - hc - gap } };
        }

        float TabBehaviour::paintTab (juce::Graphics& g) const
        {
            const auto shape = makeTabShape (owner.getLocalBounds().toFloat(), style.cornerRadius, false, true);
            const auto enabled = owner.isEnabled();

            // Pressed wins over hover or active; a disabled tab always gets the plain background.
            auto fill = withAlpha (style.background, style.backgroundAlpha);
            if (enabled)
            {
                if (activity.pressed)
                    fill = withAlpha (style.pressedBackground, style.pressedBackgroundAlpha);
                else if (activity.hovered || activity.active)
                    fill = withAlpha (style.hoverBackground, style.hoverBackgroundAlpha);
            }

            g.setColour (fill);
            g.fillPath (shape);

            if (enabled && (activity.hovered || activity.active))
            {
                g.setColour (withAlpha (style.hoverBorder, style.hoverBorderAlpha));
                g.strokePath (shape, juce::PathStrokeType (style.borderThickness));
            }

            // The caller multiplies its text alpha by this, so disabled texts fade.
            return enabled ? 1.0f : 0.4f;
        }
    }
}
