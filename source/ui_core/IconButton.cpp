/*
 * Draws a clickable, focusable button that shows an SVG icon tinted for its state over a rounded
 * background. setIcon and setStyle first rebuild five tinted copies of the base icon, then lay
 * them out, and only then repaint. The layout has to come after the rebuild because it sets the
 * transform on the new copies. paintButton then picks a background and one of the copies from the
 * enabled, toggled, pressed and hover states.
 */
#include "ui_core/IconButton.h"

#include "ui_core/Artwork.h"

namespace ui_core
{
    IconButton::IconButton (const juce::String& name) : juce::Button (name)
    {
        setInterceptsMouseClicks (true, false);
        setWantsKeyboardFocus (true);
    }

    void IconButton::setStyle (const IconButtonStyle& newStyle)
    {
        // An unchanged style returns early, so the icons are not rebuilt and the button is not
        // repainted.
        if (newStyle == style)
            return;

        style = newStyle;
        rebuildStateIcons();
        layoutIcons();
        repaint();
    }

    void IconButton::setIcon (const juce::String& svgText)
    {
        baseIcon = createDrawableFromSvg (svgText);
        rebuildStateIcons();
        layoutIcons();
        repaint();
    }

    void IconButton::rebuildStateIcons()
    {
        const juce::Colour colours[numStateIcons] = { style.iconNormal, style.iconHover, style.iconPressed,
                                                      style.iconDisabled, style.iconToggled };

        // Each slot gets a fresh copy of the base icon with black replaced by its state colour.
        // With no base icon, every slot becomes null and nothing is drawn.
        for (size_t i = 0; i < stateIcons.size(); ++i)
        {
            stateIcons[i].reset();
            if (baseIcon != nullptr)
            {
                stateIcons[i] = baseIcon->createCopy();
                stateIcons[i]->replaceColour (juce::Colours::black, colours[i]);
            }
        }
    }

    void IconButton::layoutIcons()
    {
        const auto side = (float) style.iconSize;
        // A zero or negative size leaves the earlier transforms on the icons.
        if (side <= 0.0f)
            return;

        // The icon is centred in the area inside the inset. For example, width 40, inset 4 and
        // side 16 give 32 × 0.5 + 4 − 8 = 12, so the box spans 12 to 28.
        const auto x = (float) juce::jmax (0, getWidth() - 2 * style.inset) * 0.5f + (float) style.inset - side * 0.5f;
        const auto y = (float) juce::jmax (0, getHeight() - 2 * style.inset) * 0.5f + (float) style.inset - side * 0.5f;
        const juce::Rectangle<float> box (x, y, side, side);

        for (auto& icon : stateIcons)
            if (icon != nullptr)
                icon->setTransformToFit (box, juce::RectanglePlacement::centred);
    }

    void IconButton::resized() { layoutIcons(); }

    void IconButton::focusGained (FocusChangeType) { repaint(); }
    void IconButton::focusLost (FocusChangeType) { repaint(); }

    void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
    {
        const auto bounds = getLocalBounds().toFloat();
        const auto enabled = isEnabled(); // false inside a disabled parent too

        juce::Colour background = juce::Colours::transparentBlack;
        if (enabled)
        {
            if (down)             background = style.backgroundPressed.withAlpha (juce::jlimit (0.0f, 1.0f, style.pressedAlpha));
            else if (highlighted) background = style.backgroundHover.withAlpha (juce::jlimit (0.0f, 1.0f, style.hoverAlpha));
            else                  background = style.backgroundNormal;
        }

        if (! background.isTransparent())
        {
            g.setColour (background);
            g.fillRoundedRectangle (bounds, style.cornerRadius);
        }

        juce::Drawable* icon = nullptr;
        // Toggled outranks pressed and hover. It falls back to the hover icon when there is no
        // toggled copy.
        if (! enabled)                 icon = stateIcons[disabledIcon].get();
        else if (getToggleState())     icon = stateIcons[toggledIcon] != nullptr ? stateIcons[toggledIcon].get() : stateIcons[hoverIcon].get();
        else if (down)                 icon = stateIcons[pressedIcon].get();
        else if (highlighted)          icon = stateIcons[hoverIcon].get();
        else                           icon = stateIcons[normalIcon].get();

        if (icon != nullptr)
            icon->draw (g, 1.0f);

        // The half-pixel offset puts the 1-pixel outline on pixel centres inside the bounds.
        const juce::Rectangle<float> outline (0.5f, 0.5f, (float) juce::jmax (0, getWidth() - 1), (float) juce::jmax (0, getHeight() - 1));

        if (style.showFocusRing && hasKeyboardFocus (true))
        {
            g.setColour (style.focusRing);
            g.drawRoundedRectangle (outline, style.cornerRadius, 1.0f);
        }

        // The toggled outline is drawn after the focus ring, on the same rectangle.
        if (getToggleState())
        {
            g.setColour (style.toggledOutline);
            g.drawRoundedRectangle (outline, style.cornerRadius, 1.0f);
        }
    }
}
