/*
 * Draws one status row: a severity-coloured dot, an optional lead word, ellipsised text, and a
 * right-aligned action button. The button starts hidden and is shown only for a non-empty label.
 * The line listens to the button's mouse events as well as its own, so moving from line to button
 * keeps it hovered. Hover changes reach the owner only when the state flips.
 */
#include "ui_core/StatusLine.h"

#include "ui_core/WidgetDrawing.h"

#include <cmath>

namespace ui_core
{
    // Compares every style field, so setStyle re-lays out on any change.
    bool StatusLineStyle::operator== (const StatusLineStyle& o) const noexcept
    {
        return font == o.font && leadFont == o.leadFont && text == o.text && severityColours == o.severityColours
            && insetX == o.insetX && dotSize == o.dotSize && gap == o.gap && action == o.action;
    }

    StatusLine::StatusLine()
    {
        // The click is forwarded only when a handler is set.
        actionButton.onClick = [this]
        {
            if (onAction)
                onAction();
        };
        // The line hears the pointer leave through its action too; the action leaves the
        // keyboard focus where it was.
        actionButton.addMouseListener (this, false);
        actionButton.setWantsKeyboardFocus (false);
        // Added hidden; setAction shows it for a non-empty label.
        addChildComponent (actionButton);
    }

    StatusLine::~StatusLine()
    {
        // Detaches the mouse listener registered in the constructor before the button is
        // destroyed.
        actionButton.removeMouseListener (this);
    }

    void StatusLine::setStyle (const StatusLineStyle& newStyle)
    {
        if (newStyle == style)
            return;

        style = newStyle;
        actionButton.setStyle (style.action);
        // The action's font may have changed, so the button is laid out again.
        resized();
        repaint();
    }

    void StatusLine::showStatus (const juce::String& newText, StatusSeverity newSeverity, const juce::String& newLead)
    {
        if (newText == text && newSeverity == severity && newLead == lead)
            return;

        text = newText;
        severity = newSeverity;
        lead = newLead;
        repaint();
    }

    void StatusLine::setAction (const juce::String& label)
    {
        // The label reads as empty while the button is hidden, so clearing an absent action does
        // nothing.
        if (label == getActionLabel())
            return;

        actionButton.setText (label);
        actionButton.setVisible (label.isNotEmpty());
        resized();
        repaint();
    }

    void StatusLine::resized()
    {
        if (! actionButton.isVisible())
            return;

        const auto& s = style.action;
        // Width is the text width rounded up plus both insets. For example, a 40.3 px label with
        // insetX 6 gives 41 + 12 = 53.
        const int width = (int) std::ceil (s.font.getStringWidthFloat (actionButton.getText())) + 2 * s.insetX;
        const int height = juce::jmin (getHeight(), (int) std::ceil (s.font.getHeight()) + 2 * s.insetY);
        // Right-aligned at insetX from the edge and centred vertically, with height capped to the
        // line's height.
        actionButton.setBounds (getWidth() - style.insetX - width, (getHeight() - height) / 2, width, height);
    }

    void StatusLine::paint (juce::Graphics& g)
    {
        // An empty line draws nothing, not even the dot.
        if (text.isEmpty() && lead.isEmpty())
            return;

        auto area = getLocalBounds().withTrimmedLeft (style.insetX).withTrimmedRight (style.insetX);
        // The text area stops a gap short of the visible action.
        if (actionButton.isVisible())
            area.setRight (actionButton.getX() - style.gap);

        // The enum's four values index the four colours in order.
        const auto colour = style.severityColours[(size_t) severity];
        const auto dot = juce::Rectangle<float> (style.dotSize, style.dotSize)
                             .withCentre ({ (float) area.getX() + style.dotSize / 2.0f, (float) area.getCentreY() });
        g.setColour (colour);
        g.fillEllipse (dot);
        area.removeFromLeft ((int) std::ceil (style.dotSize) + style.gap);

        if (lead.isNotEmpty())
        {
            g.setFont (style.leadFont);
            // The trailing space in the measurement leaves room before the text. The lead keeps
            // the severity colour set for the dot.
            const int leadWidth = juce::jmin (area.getWidth(), (int) std::ceil (style.leadFont.getStringWidthFloat (lead + " ")));
            g.drawText (lead, area.removeFromLeft (leadWidth), juce::Justification::centredLeft, false);
        }

        g.setFont (style.font);
        g.setColour (style.text);
        drawing::drawSingleLine (g, text, area, juce::Justification::centredLeft);
    }

    void StatusLine::mouseEnter (const juce::MouseEvent&) { setHovered (true); }

    // Moving onto the action leaves the line for its child, inside the line's bounds.
    void StatusLine::mouseExit (const juce::MouseEvent& e)
    {
        // Moving onto the action button sends an exit, but the pointer is still within the line's
        // bounds, so hover stays true.
        setHovered (getLocalBounds().contains (e.getEventRelativeTo (this).getPosition()));
    }

    void StatusLine::visibilityChanged()
    {
        // Hiding the line ends hover, since no exit event will arrive.
        if (! isVisible())
            setHovered (false);
    }

    void StatusLine::setHovered (bool isOver)
    {
        // onHoverChanged fires only on a real change.
        if (isOver == hovered)
            return;

        hovered = isOver;
        if (onHoverChanged)
            onHoverChanged (hovered);
    }
}
