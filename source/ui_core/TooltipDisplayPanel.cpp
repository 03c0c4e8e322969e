/*
 * Implements the status line's timer loop. Each tick finds the tooltip under the mouse inside the
 * watched root and passes it to advance. advance resets on new text and leaves fitting text still.
 * Overflowing text switches the timer to the fast rate, waits, scrolls one pixel per tick to its
 * end, waits again and jumps back. paint draws fitting text centred and overflowing text clipped
 * and shifted by the scroll offset.
 */
#include "ui_core/TooltipDisplayPanel.h"

#include "ui_core/Theme.h"

#include <cmath>

namespace ui_core
{
    TooltipDisplayPanel::TooltipDisplayPanel()
    {
        setInterceptsMouseClicks (false, false);
        // Polling starts at once. With no watched component each tick passes an empty string,
        // which blanks the line.
        startTimer (idleIntervalMs);
    }

    TooltipDisplayPanel::~TooltipDisplayPanel() { stopTimer(); }

    void TooltipDisplayPanel::setStyle (const TooltipPanelStyle& newStyle)
    {
        // An equal style changes nothing, so no repaint is made.
        if (newStyle == style)
            return;

        style = newStyle;
        repaint();
    }

    void TooltipDisplayPanel::setWatchedComponent (juce::Component* root) { watched = root; }

    // Example: text measuring 203.4 pixels rounds up to 204; with a width of 200 and insetX of 16
    // the line holds 168, so the overflow is 36.
    float TooltipDisplayPanel::getOverflow() const
    {
        // Whole pixels, so that a text measured a fraction of a pixel narrower than the line
        // still counts as fitting and the scroll ends exactly on its last pixel.
        const auto textWidth = std::ceil (style.font.getStringWidthFloat (text));
        return textWidth - (float) (getWidth() - 2 * style.insetX);
    }

    juce::String TooltipDisplayPanel::tooltipAt (juce::Component& root, juce::Point<int> positionInRoot)
    {
        // Walks from the deepest component at the point up through its parents. The first
        // TooltipClient decides, even when its tooltip is empty. The root itself is checked before
        // the walk stops there. A point outside the root gives no component and so an empty
        // result.
        for (auto* c = root.getComponentAt (positionInRoot); c != nullptr; c = c->getParentComponent())
        {
            if (auto* client = dynamic_cast<juce::TooltipClient*> (c))
                return client->getTooltip();

            if (c == &root)
                break;
        }

        return {};
    }

    void TooltipDisplayPanel::timerCallback()
    {
        juce::String found;

        if (auto* root = watched.getComponent())
        {
            // The mouse position is in screen coordinates, and getLocalPoint with a null source
            // converts it into the root's own space. If the watched component has been deleted,
            // the SafePointer is null and the text found stays empty.
            const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
            found = tooltipAt (*root, root->getLocalPoint (nullptr, mouse));
        }

        advance (found);
    }

    void TooltipDisplayPanel::advance (const juce::String& textUnderMouse)
    {
        // Any change of text starts over: offset zero, not scrolling, idle rate.
        if (textUnderMouse != text)
        {
            text = textUnderMouse;
            scrollOffset = 0.0f;
            scrolling = false;
            startTimer (idleIntervalMs);
            repaint();
            return;
        }

        if (text.isEmpty())
            return;

        const auto overflow = getOverflow();

        // Text that fits again, for example after a resize or a style change, stops scrolling and
        // returns the timer to the idle rate.
        if (overflow <= 0.0f)
        {
            if (scrolling)
            {
                scrolling = false;
                scrollOffset = 0.0f;
                startTimer (idleIntervalMs);
                repaint();
            }
            return;
        }

        // Before it moves, the text waits pauseTickCount ticks: 60 ticks of 33 ms, about two
        // seconds.
        if (! scrolling)
        {
            scrolling = true;
            scrollOffset = 0.0f;
            pauseTicks = pauseTickCount;
            startTimer (scrollIntervalMs);
        }

        // Moving phase: one pixel per tick. With an overflow of 36 the text reaches its end after
        // 36 ticks, and the overflow is a whole number, so the clamp lands exactly on it.
        if (pauseTicks < 1)
        {
            scrollOffset += 1.0f;
            if (scrollOffset >= overflow)
            {
                scrollOffset = overflow;
                pauseTicks = pauseTickCount;
            }
            repaint();
        }
        else if (--pauseTicks == 0 && scrollOffset >= overflow)
        {
            scrollOffset = 0.0f;
            pauseTicks = pauseTickCount;
            repaint();
        }
    }

    void TooltipDisplayPanel::paint (juce::Graphics& g)
    {
        const auto bounds = getLocalBounds().toFloat();
        // The background keeps its own alpha, multiplied by the opacity held to the range 0 to 1.
        const auto fill = style.background.withMultipliedAlpha (juce::jlimit (0.0f, 1.0f, style.backgroundOpacity));

        // A border is drawn only on a rounded panel; a square one gets none whatever the
        // thickness.
        if (style.cornerRadius > 0.0f)
        {
            g.setColour (fill);
            g.fillRoundedRectangle (bounds, style.cornerRadius);

            if (style.borderThickness > 0.0f)
            {
                g.setColour (style.border);
                // Inset by half the stroke so the whole border stays inside the bounds.
                g.drawRoundedRectangle (bounds.reduced (style.borderThickness * 0.5f), style.cornerRadius,
                                        style.borderThickness);
            }
        }
        else
        {
            g.setColour (fill);
            g.fillRect (bounds);
        }

        if (text.isEmpty())
            return;

        const auto available = juce::jmax (0, getWidth() - 2 * style.insetX);
        const juce::Rectangle<int> area (style.insetX, 0, available, getHeight());

        g.setColour (style.text);
        g.setFont (style.font);

        if (getOverflow() <= 0.0f)
        {
            g.drawText (text, area, juce::Justification::centredTop, false);
            return;
        }

        const auto textWidth = std::ceil (style.font.getStringWidthFloat (text));
        // Clipped to the inset line. At the largest offset the text's right edge meets the line's
        // inner right edge exactly.
        g.reduceClipRegion (area);
        g.drawText (text, juce::Rectangle<float> ((float) style.insetX - scrollOffset, 0.0f, textWidth, (float) getHeight()),
                    juce::Justification::centredLeft, false);
    }
}
