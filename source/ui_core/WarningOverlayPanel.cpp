/*
 * Draws the warning card. A preset is built from theme tokens, and each text setter stores its
 * text and repaints. paint stacks title, message, diagram and instructions from the top, separated
 * by the style's gaps and clipped to the height left. getPreferredHeight adds up the same sections
 * in the same order, so the two must change together. drawDiagram draws a fixed-size block diagram
 * centred in its box.
 */
#include "ui_core/WarningOverlayPanel.h"

#include "ui_core/Theme.h"

#include <cmath>

namespace ui_core
{
    namespace
    {
        // withHeight is called only when the height differs; otherwise the font is returned as it
        // is.
        juce::Font atHeight (juce::Font font, float height)
        {
            return font.getHeight() != height ? font.withHeight (height) : font;
        }

        // The height of the laid-out line's glyph bounding box, whitespace included.
        float glyphHeight (const juce::Font& font, const juce::String& text)
        {
            juce::GlyphArrangement glyphs;
            glyphs.addLineOfText (font, text, 0.0f, 0.0f);
            return glyphs.getBoundingBox (0, -1, true).getHeight();
        }

        // Arrows point right only: the head's tip is at to, and its base stands 6 pixels to the
        // left and spans 6 pixels in height.
        void drawArrow (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to)
        {
            const auto base = to - juce::Point<float> (6.0f, 0.0f);
            g.drawLine ({ from, to }, 1.5f);

            juce::Path head;
            head.addTriangle (to, base.translated (0.0f, -3.0f), base.translated (0.0f, 3.0f));
            g.fillPath (head);
        }
    }

    WarningOverlayStyle warningOverlayStyle()
    {
        const auto& spacing = spacingTokens();

        WarningOverlayStyle style;
        style.background = neutralTone (1);
        style.border = neutralTone (2);
        style.cornerRadius = radiusTokens()[7];   // 12
        style.borderWidth = strokeTokens()[1];    // 1
        style.padding = 24;
        style.titleGap = spacing[7];              // 8
        style.titleColour = neutralTone (8);
        // Each font is held at an exact height, whatever size the token font carries.
        style.titleFont = atHeight (makeStyledFont (titleText).font, 19.26f);
        style.messageColour = neutralTone (5);
        style.messageFont = atHeight (makeStyledFont (captionText).font, 14.98f);
        style.diagramColour = neutralTone (8);
        style.diagramLineColour = neutralTone (5);
        style.diagramFont = atHeight (makeStyledFont (captionText).font, 11.77f);
        style.diagramHeight = 100;
        style.sectionGap = spacing[8];            // 12
        return style;
    }

    WarningOverlayPanel::WarningOverlayPanel()
    {
        setInterceptsMouseClicks (false, false);
    }

    void WarningOverlayPanel::setStyle (const WarningOverlayStyle& newStyle)
    {
        // An equal style skips the repaint.
        if (newStyle == style)
            return;

        style = newStyle;
        repaint();
    }

    void WarningOverlayPanel::setTitle (const juce::String& newTitle)
    {
        title = newTitle;
        repaint();
    }

    void WarningOverlayPanel::setMessage (const juce::String& newMessage)
    {
        message = newMessage;
        repaint();
    }

    void WarningOverlayPanel::setInstructions (const juce::String& newInstructions)
    {
        instructions = newInstructions;
        repaint();
    }

    int WarningOverlayPanel::titleHeight() const
    {
        return (int) std::ceil (glyphHeight (style.titleFont, title));
    }

    juce::TextLayout WarningOverlayPanel::layoutBody (const juce::String& text, float width) const
    {
        juce::AttributedString attributed;
        attributed.setJustification (juce::Justification::topLeft);
        attributed.setLineSpacing (1.2f);
        attributed.setWordWrap (juce::AttributedString::byWord);
        attributed.append (text, style.messageFont, style.messageColour);

        juce::TextLayout layout;
        // At least one pixel wide, so a zero or negative content width still lays out.
        layout.createLayout (attributed, juce::jmax (1.0f, width));
        return layout;
    }

    // Example at padding 24: text wraps at 400 − 48 = 352. A 20-pixel title adds 28 (its gap
    // included), a 100-pixel diagram adds 112, and then the two text heights are added.
    // Instructions get no trailing gap. paint wraps at the real width, so this height holds only
    // at preferredWidth.
    int WarningOverlayPanel::getPreferredHeight() const
    {
        const auto textWidth = (float) (preferredWidth - 2 * style.padding);
        auto h = 2 * style.padding;

        if (title.isNotEmpty())
            h += titleHeight() + style.titleGap;

        if (message.isNotEmpty())
            h += (int) std::ceil (layoutBody (message, textWidth).getHeight()) + style.sectionGap;

        if (style.diagramHeight > 0)
            h += style.diagramHeight + style.sectionGap;

        if (instructions.isNotEmpty())
            h += (int) std::ceil (layoutBody (instructions, textWidth).getHeight());

        return h;
    }

    void WarningOverlayPanel::paint (juce::Graphics& g)
    {
        const auto bounds = getLocalBounds().toFloat();
        g.setColour (style.background);
        g.fillRoundedRectangle (bounds, style.cornerRadius);

        if (style.borderWidth > 0.0f)
        {
            g.setColour (style.border);
            g.drawRoundedRectangle (bounds.reduced (style.borderWidth * 0.5f), style.cornerRadius, style.borderWidth);
        }

        const auto x = style.padding;
        const auto contentWidth = juce::jmax (0, getWidth() - 2 * style.padding);
        auto y = style.padding;
        auto remaining = juce::jmax (0, getHeight() - 2 * style.padding);

        // Each step is clamped to the height left, so y never passes the bottom padding and later
        // sections shrink to zero height.
        auto advance = [&] (int amount)
        {
            amount = juce::jmin (remaining, amount);
            y += amount;
            remaining -= amount;
        };

        if (title.isNotEmpty())
        {
            const auto h = juce::jmin (remaining, titleHeight());
            g.setColour (style.titleColour);
            g.setFont (style.titleFont);
            g.drawText (title, x, y, contentWidth, h, juce::Justification::centredLeft, true);
            advance (h);
            advance (style.titleGap);
        }

        if (message.isNotEmpty())
        {
            const auto layout = layoutBody (message, (float) contentWidth);
            const auto h = juce::jmin (remaining, (int) std::ceil (layout.getHeight()));
            layout.draw (g, juce::Rectangle<int> (x, y, contentWidth, h).toFloat());
            advance (h);
            advance (style.sectionGap);
        }

        if (style.diagramHeight > 0)
        {
            // drawDiagram places its parts by fixed offsets and never reads the box height: it
            // reaches 88 pixels below the box top, which still fits the default 100.
            const auto h = juce::jmin (remaining, style.diagramHeight);
            drawDiagram (g, juce::Rectangle<int> (x, y, contentWidth, h).toFloat(), style);
            advance (h);
            advance (style.sectionGap);
        }

        if (instructions.isNotEmpty())
        {
            const auto layout = layoutBody (instructions, (float) contentWidth);
            // The instructions take all the height that is left.
            layout.draw (g, juce::Rectangle<int> (x, y, contentWidth, remaining).toFloat());
        }
    }

    void WarningOverlayPanel::drawDiagram (juce::Graphics& g, juce::Rectangle<float> box, const WarningOverlayStyle& style)
    {
        // Three 90 by 40 boxes stand 110 apart, leaving 20-pixel gaps for the arrows. The row
        // spans 310 pixels, so starting 155 left of centre centres it.
        const auto top = box.getY() + 10.0f;
        const auto left = box.getX() + box.getWidth() / 2.0f - 155.0f;
        constexpr float lineWidth = 1.5f;

        const char* labels[] = { "Test Signal", "Device\nUnder Test", "Tarnwell\nProbe" };

        g.setFont (style.diagramFont);
        for (int i = 0; i < 3; ++i)
        {
            const juce::Rectangle<float> r (left + 110.0f * (float) i, top, 90.0f, 40.0f);
            g.setColour (style.diagramColour);
            g.drawRoundedRectangle (r, 4.0f, lineWidth);
            // Up to two lines, so labels split by a newline fit.
            g.drawFittedText (labels[i], r.toNearestInt(), juce::Justification::centred, 2);
        }

        g.setColour (style.diagramLineColour);
        drawArrow (g, { left + 90.0f, top + 20.0f }, { left + 110.0f, top + 20.0f });
        drawArrow (g, { left + 200.0f, top + 20.0f }, { left + 220.0f, top + 20.0f });

        // The path runs down from the bottom middle of the first box, across to the middle of the
        // third box, and up to 6 pixels below it. The triangle below closes the gap, with its tip
        // on the box's bottom edge.
        juce::Path sidechain;
        sidechain.startNewSubPath (left + 45.0f, top + 40.0f);
        sidechain.lineTo (left + 45.0f, top + 60.0f);
        sidechain.lineTo (left + 265.0f, top + 60.0f);
        sidechain.lineTo (left + 265.0f, top + 46.0f);
        g.strokePath (sidechain, juce::PathStrokeType (lineWidth));

        juce::Path head;
        head.addTriangle ({ left + 265.0f, top + 40.0f }, { left + 262.0f, top + 46.0f }, { left + 268.0f, top + 46.0f });
        g.fillPath (head);

        // Centred under the horizontal run: its midpoint, (45 + 265) / 2 = 155, is the label's
        // centre, and the label sits 4 pixels below the line.
        g.drawText ("Sidechain", juce::Rectangle<float> (left + 125.0f, top + 64.0f, 60.0f, 14.0f),
                    juce::Justification::centred, false);
    }
}
