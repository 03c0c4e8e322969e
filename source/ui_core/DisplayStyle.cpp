/*
 * Builds the outline of a rectangle with optionally rounded top and bottom corners as one closed
 * juce::Path, tracing the top edge left to right, down the right side, back along the bottom and
 * up the left.
 */
#include "ui_core/DisplayStyle.h"

namespace ui_core
{
    juce::Path makeTabShape (juce::Rectangle<float> b, float cornerRadius, bool roundTop, bool roundBottom)
    {
        // Each axis is limited separately, so a 20 by 6 box with radius 4 gets rx 4 and ry 3:
        // elliptical corners.
        const auto rx = juce::jmax (0.0f, juce::jmin (cornerRadius, b.getWidth() * 0.5f));
        const auto ry = juce::jmax (0.0f, juce::jmin (cornerRadius, b.getHeight() * 0.5f));
        constexpr float k = 0.45f;

        const auto x0 = b.getX(), y0 = b.getY(), x1 = b.getRight(), y1 = b.getBottom();
        // A radius of zero on either axis leaves all corners square.
        const auto top = roundTop && rx > 0.0f && ry > 0.0f;
        const auto bottom = roundBottom && rx > 0.0f && ry > 0.0f;

        juce::Path p;

        if (top)
        {
            p.startNewSubPath (x0 + rx, y0);
            p.lineTo (x1 - rx, y0);
            p.cubicTo (x1 - rx * k, y0, x1, y0 + ry * k, x1, y0 + ry);
        }
        else
        {
            p.startNewSubPath (x0, y0);
            p.lineTo (x1, y0);
        }

        if (bottom)
        {
            p.lineTo (x1, y1 - ry);
            p.cubicTo (x1, y1 - ry * k, x1 - rx * k, y1, x1 - rx, y1);
            p.lineTo (x0 + rx, y1);
            p.cubicTo (x0 + rx * k, y1, x0, y1 - ry * k, x0, y1 - ry);
        }
        else
        {
            p.lineTo (x1, y1);
            p.lineTo (x0, y1);
        }

        // The top-left corner comes last and ends where the path began.
        if (top)
        {
            p.lineTo (x0, y0 + ry);
            p.cubicTo (x0, y0 + ry * k, x0 + rx * k, y0, x0 + rx, y0);
        }

        p.closeSubPath();
        return p;
    }
}
