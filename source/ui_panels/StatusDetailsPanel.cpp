/*
 * Paints the status details panel: the shared panel surface, an optional word-wrapped heading,
 * then rows whose labels share one column as wide as the widest label and whose values start
 * columnGap after it. getPreferredHeight adds up the same heading, gap and row heights that paint
 * lays out, so a parent can size the panel before it paints. setStyle and setContent repaint only
 * when something changed.
 */
#include "ui_panels/StatusDetailsPanel.h"

#include "ui_panels/PanelSurface.h"

#include <cmath>

namespace ui_panels
{
    // Compares every field, so setStyle can skip the repaint when a theme rebuild yields an
    // identical style.
    bool StatusDetailsStyle::operator== (const StatusDetailsStyle& o) const noexcept
    {
        return headingFont == o.headingFont && labelFont == o.labelFont && valueFont == o.valueFont
            && heading == o.heading && label == o.label && value == o.value && background == o.background
            && backgroundAlpha == o.backgroundAlpha && border == o.border && borderAlpha == o.borderAlpha
            && borderThickness == o.borderThickness && cornerRadius == o.cornerRadius && shadowAlpha == o.shadowAlpha
            && shadowOffsetY == o.shadowOffsetY && shadowRadius == o.shadowRadius && inset == o.inset
            && rowGap == o.rowGap && columnGap == o.columnGap;
    }

    StatusDetailsPanel::StatusDetailsPanel()
    {
        setInterceptsMouseClicks (false, false);
    }

    void StatusDetailsPanel::setStyle (const StatusDetailsStyle& newStyle)
    {
        if (newStyle == style)
            return;

        style = newStyle;
        repaint();
    }

    void StatusDetailsPanel::setContent (const juce::String& newHeading, std::vector<Row> newRows)
    {
        // Rows compare by label and value, so resending the same content costs no repaint.
        if (newHeading == heading && newRows == rows)
            return;

        heading = newHeading;
        // The rows arrive by value and are moved in, so passing a temporary vector avoids a second
        // copy.
        rows = std::move (newRows);
        repaint();
    }

    juce::TextLayout StatusDetailsPanel::headingLayout (float width) const
    {
        juce::AttributedString text (heading);
        text.setFont (style.headingFont);
        text.setColour (style.heading);
        text.setWordWrap (juce::AttributedString::byWord);
        juce::TextLayout layout;
        // Clamped to at least 1 so a panel narrower than twice its inset still gets a positive
        // layout width.
        layout.createLayout (text, juce::jmax (1.0f, width));
        return layout;
    }

    int StatusDetailsPanel::labelColumnWidth() const
    {
        float widest = 0.0f;
        for (const auto& row : rows)
            widest = juce::jmax (widest, style.labelFont.getStringWidthFloat (row.label));
        // 0 with no rows; rounded up so a fractional label width never clips the widest label.
        return (int) std::ceil (widest);
    }

    int StatusDetailsPanel::getPreferredHeight (int width) const
    {
        // Example: inset 10, a heading 18 high, three rows 14 high and rowGap 2 give 20 + 18 + 5 +
        // 42 + 4 = 89. The half-inset gap under the heading counts only when rows follow it.
        const float inner = (float) (width - 2 * style.inset);
        float height = 2.0f * (float) style.inset;
        if (heading.isNotEmpty())
            height += headingLayout (inner).getHeight() + (rows.empty() ? 0.0f : (float) style.inset / 2.0f);

        const float rowHeight = juce::jmax (style.labelFont.getHeight(), style.valueFont.getHeight());
        height += (float) rows.size() * rowHeight + (float) juce::jmax (0, (int) rows.size() - 1) * (float) style.rowGap;
        return (int) std::ceil (height);
    }

    void StatusDetailsPanel::paint (juce::Graphics& g)
    {
        juce::Path shape;
        // Inset by half the border thickness so the stroke, centred on the path, stays inside the
        // component's bounds.
        shape.addRoundedRectangle (getLocalBounds().toFloat().reduced (style.borderThickness * 0.5f), style.cornerRadius);
        paintPanelSurface (g, shape, style);

        auto area = getLocalBounds().reduced (style.inset).toFloat();
        if (heading.isNotEmpty())
        {
            const auto layout = headingLayout (area.getWidth());
            layout.draw (g, area.removeFromTop (layout.getHeight()));
            area.removeFromTop ((float) style.inset / 2.0f);
        }

        const float rowHeight = juce::jmax (style.labelFont.getHeight(), style.valueFont.getHeight());
        const int labelWidth = labelColumnWidth();
        for (const auto& row : rows)
        {
            auto line = area.removeFromTop (rowHeight).toNearestInt();
            area.removeFromTop ((float) style.rowGap);

            g.setFont (style.labelFont);
            g.setColour (style.label);
            g.drawText (row.label, line.removeFromLeft (labelWidth), juce::Justification::centredLeft, false);
            line.removeFromLeft (style.columnGap);

            // Squeezed a little before it is cut, so a narrow window keeps the figures.
            g.setFont (style.valueFont);
            g.setColour (style.value);
            g.drawFittedText (row.value, line, juce::Justification::centredLeft, 1, 0.85f);
        }
    }
}
