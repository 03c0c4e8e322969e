/*
 * Implements the logo button. Each non-empty entry in baseLayers is copied twice, once with black
 * replaced by its normal colour and once by its hover colour. Both copies share one transform that
 * scales the view box to logoSize and centres it. setStyle and an explicit rebuildLayers call
 * regenerate the copies, resized only re-places them, and paintButton draws one set or the other.
 */
#include "ui_core/MultiLayerLogoButton.h"

#include "ui_core/Artwork.h"

namespace ui_core
{
    MultiLayerLogoButton::MultiLayerLogoButton (const juce::String& name) : juce::Button (name)
    {
        setInterceptsMouseClicks (true, false);
        setWantsKeyboardFocus (false);
    }

    void MultiLayerLogoButton::setStyle (const LogoButtonStyle& newStyle)
    {
        if (newStyle == style)
            return;

        style = newStyle;
        rebuildLayers();
        repaint();
    }

    void MultiLayerLogoButton::setLayerSvg (int index, const juce::String& svgText)
    {
        // An index outside 0 to numLayers - 1 is ignored. A new layer is not shown until
        // rebuildLayers runs.
        if (juce::isPositiveAndBelow (index, numLayers))
            baseLayers[(size_t) index] = createDrawableFromSvg (svgText);
    }

    void MultiLayerLogoButton::rebuildLayers()
    {
        for (size_t i = 0; i < (size_t) numLayers; ++i)
        {
            // Both copies are cleared first, so a layer whose base was emptied draws nothing after
            // a rebuild.
            normalLayers[i].reset();
            hoverLayers[i].reset();

            if (baseLayers[i] == nullptr)
                continue;

            normalLayers[i] = baseLayers[i]->createCopy();
            normalLayers[i]->replaceColour (juce::Colours::black, style.layerColour[i]);
            hoverLayers[i] = baseLayers[i]->createCopy();
            hoverLayers[i]->replaceColour (juce::Colours::black, style.layerHoverColour[i]);
        }

        layoutLayers();
    }

    void MultiLayerLogoButton::layoutLayers()
    {
        const auto size = (float) style.logoSize;
        const auto scale = size / viewBoxSize;
        // Centres the logo in the inset area. Example: width 40, inset 3 and logoSize 30 give (40
        // - 6) * 0.5 + 3 - 15 = 5, so the logo spans 5 to 35 at scale 30 / 6.35.
        const auto x = (float) juce::jmax (0, getWidth() - 2 * style.inset) * 0.5f + (float) style.inset - size * 0.5f;
        const auto y = (float) juce::jmax (0, getHeight() - 2 * style.inset) * 0.5f + (float) style.inset - size * 0.5f;
        const auto transform = juce::AffineTransform::scale (scale).translated (x, y);

        for (size_t i = 0; i < (size_t) numLayers; ++i)
        {
            if (normalLayers[i] != nullptr) normalLayers[i]->setTransform (transform);
            if (hoverLayers[i] != nullptr)  hoverLayers[i]->setTransform (transform);
        }
    }

    void MultiLayerLogoButton::resized() { layoutLayers(); }

    void MultiLayerLogoButton::paintButton (juce::Graphics& g, bool highlighted, bool)
    {
        if (highlighted && style.hoverBackgroundAlpha > 0.0f)
        {
            g.setColour (style.hoverBackground.withAlpha (juce::jmin (1.0f, style.hoverBackgroundAlpha)));
            g.fillRoundedRectangle (getLocalBounds().toFloat(), style.cornerRadius);
        }

        // The down state is ignored; only the highlight flag chooses between the hover and normal
        // copies.
        const auto& layers = highlighted ? hoverLayers : normalLayers;
        for (const auto& layer : layers)
            if (layer != nullptr)
                layer->draw (g, 1.0f);
    }
}
