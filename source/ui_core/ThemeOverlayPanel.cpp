/*
 * Shows an always-on-top card with sliders and a toggle for the six theme values, mirroring them
 * in local fields and reporting every edit through onChange, with onOk and onCancel for the
 * buttons and for outside clicks. The JUCE sliders and toggle are given transparent colours, and
 * paint draws the tracks, hue strips, thumbs and glow box at their bounds. resized and paint both
 * walk the card from top to bottom with the same Column steps, so a row added to one must also be
 * added to the other and to the card height formula. setValues and reset update the controls
 * without notifications, so onChange is reached only through notifyChange. themeOverlayStyle
 * builds the card's style from the current theme tones and tokens.
 */
#include "ui_core/ThemeOverlayPanel.h"

#include "ui_core/StylePresets.h"
#include "ui_core/Theme.h"

namespace ui_core
{
    namespace
    {
        // These equal the ThemeSettings defaults, so Reset reports the same values a fresh theme
        // starts with.
        constexpr float defaultPrimaryHue = 0.011f, defaultSecondaryHue = 0.086f, defaultGlowIntensity = 0.716f;
    }

    ThemeOverlayStyle themeOverlayStyle()
    {
        // Traced token values: corner radius radiusTokens()[7] is 12, border width
        // strokeTokens()[1] is 1, row gap spacingTokens()[7] is 8, button gap spacingTokens()[6]
        // is 4 and track radius radiusTokens()[1] is 2.
        ThemeOverlayStyle s;
        s.cardBackground = neutralTone (1);
        s.cardBorder = neutralTone (2);
        s.cornerRadius = radiusTokens()[7];
        s.borderWidth = strokeTokens()[1];
        s.padding = 24;
        s.cardWidth = 320;
        s.titleColour = neutralTone (8);
        s.titleFont = makeStyledFont (titleText).font;
        s.labelColour = neutralTone (5);
        s.labelFont = makeStyledFont (captionText).font;
        s.valueColour = neutralTone (8);
        s.valueFont = makeStyledFont (captionText).font;
        s.trackColour = neutralTone (3);
        s.thumbColour = neutralTone (8);
        s.rowHeight = 20;
        s.rowGap = spacingTokens()[7];
        s.valueWidth = 20;
        s.trackRadius = radiusTokens()[1];
        s.buttonStyle = dialogButtonStyle();
        s.buttonHeight = 28;
        s.buttonGap = spacingTokens()[6];
        return s;
    }

    ThemeOverlayPanel::ThemeOverlayPanel()
    {
        // Intercepting clicks on the panel itself lets mouseDown treat clicks outside the card as
        // a cancel.
        setInterceptsMouseClicks (true, true);
        setAlwaysOnTop (true);

        // Each slider's value is set without notification and before its callback is installed, so
        // construction never fires onChange.
        setupSlider (primaryHueSlider, 0.0, 1.0, (double) defaultPrimaryHue);
        setupSlider (secondaryHueSlider, 0.0, 1.0, (double) defaultSecondaryHue);
        setupSlider (primarySatSlider, 0.25, 2.0, 1.0);
        setupSlider (secondarySatSlider, 0.25, 2.0, 1.0);

        // The toggle keeps its click handling but draws no tick or text; paint draws the glow box
        // in its place.
        glowToggle.setToggleState (true, juce::dontSendNotification);
        glowToggle.setButtonText ({});
        glowToggle.setColour (juce::ToggleButton::tickColourId, juce::Colours::transparentBlack);
        glowToggle.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colours::transparentBlack);
        glowToggle.onClick = [this]
        {
            glowEnabled = glowToggle.getToggleState();
            notifyChange();
        };

        setupSlider (glowAmountSlider, 0.0, 1.0, (double) defaultGlowIntensity);

        okBtn.setText ("OK");
        cancelBtn.setText ("Cancel");
        resetBtn.setText ("Reset");
        // OK and Cancel only forward to the owner; the panel neither applies the values nor closes
        // itself.
        okBtn.onClick = [this]
        {
            if (onOk)
                onOk (primaryHue, secondaryHue, primarySaturation, secondarySaturation, glowEnabled, glowIntensity);
        };
        cancelBtn.onClick = [this]
        {
            if (onCancel)
                onCancel();
        };
        resetBtn.onClick = [this] { reset(); };

        for (auto* c : std::initializer_list<juce::Component*> { &primaryHueSlider, &secondaryHueSlider, &primarySatSlider,
                                                                 &secondarySatSlider, &glowToggle, &glowAmountSlider,
                                                                 &okBtn, &cancelBtn })
            addAndMakeVisible (*c);
        addAndMakeVisible (resetBtn);

        // A default style is installed here; theme colours appear only once the owner passes a
        // built style to setStyle.
        setStyle (ThemeOverlayStyle());
    }

    ThemeOverlayPanel::~ThemeOverlayPanel() = default;

    void ThemeOverlayPanel::setStyle (const ThemeOverlayStyle& newStyle)
    {
        style = newStyle;
        for (auto* b : { &okBtn, &cancelBtn, &resetBtn })
            b->setStyle (style.buttonStyle);
        // Layout depends on the style's sizes, so each new style re-lays out the card.
        resized();
        repaint();
    }

    void ThemeOverlayPanel::setupSlider (juce::Slider& slider, double minimum, double maximum, double value)
    {
        // Step 0.001 keeps values to three decimals.
        slider.setRange (minimum, maximum, 0.001);
        slider.setValue (value, juce::dontSendNotification);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setColour (juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
        slider.setColour (juce::Slider::trackColourId, juce::Colours::transparentBlack);
        slider.setColour (juce::Slider::thumbColourId, juce::Colours::transparentBlack);
        // The lambda holds the slider by reference, which stays valid because every slider is a
        // member of this panel; comparing addresses picks the field to update.
        slider.onValueChange = [this, &slider]
        {
            const float v = (float) slider.getValue();
            if (&slider == &primaryHueSlider) primaryHue = v;
            else if (&slider == &secondaryHueSlider) secondaryHue = v;
            else if (&slider == &primarySatSlider) primarySaturation = v;
            else if (&slider == &secondarySatSlider) secondarySaturation = v;
            else if (&slider == &glowAmountSlider) glowIntensity = v;
            notifyChange();
        };
    }

    void ThemeOverlayPanel::setValues (float pHue, float sHue, float pSat, float sSat, bool glow, float intensity)
    {
        primaryHue = pHue;
        secondaryHue = sHue;
        primarySaturation = pSat;
        secondarySaturation = sSat;
        glowEnabled = glow;
        glowIntensity = intensity;
        // Controls are set without notifications, so pushing values in does not echo back through
        // onChange.
        syncControls();
        repaint();
    }

    void ThemeOverlayPanel::syncControls()
    {
        primaryHueSlider.setValue ((double) primaryHue, juce::dontSendNotification);
        secondaryHueSlider.setValue ((double) secondaryHue, juce::dontSendNotification);
        primarySatSlider.setValue ((double) primarySaturation, juce::dontSendNotification);
        secondarySatSlider.setValue ((double) secondarySaturation, juce::dontSendNotification);
        glowToggle.setToggleState (glowEnabled, juce::dontSendNotification);
        glowAmountSlider.setValue ((double) glowIntensity, juce::dontSendNotification);
    }

    void ThemeOverlayPanel::notifyChange()
    {
        // Repaint first so labels and drawn thumbs follow the new values even when no callback is
        // set.
        repaint();
        if (onChange)
            onChange (primaryHue, secondaryHue, primarySaturation, secondarySaturation, glowEnabled, glowIntensity);
    }

    void ThemeOverlayPanel::reset()
    {
        primaryHue = defaultPrimaryHue;
        secondaryHue = defaultSecondaryHue;
        primarySaturation = 1.0f;
        secondarySaturation = 1.0f;
        glowEnabled = true;
        glowIntensity = defaultGlowIntensity;
        // syncControls sends nothing, so notifyChange gives exactly one onChange carrying all six
        // defaults.
        syncControls();
        notifyChange();
    }

    void ThemeOverlayPanel::mouseDown (const juce::MouseEvent& e)
    {
        // Clicks on child controls go to those controls; only clicks that reach the panel itself
        // land here, and those inside the card but between controls are ignored.
        if (! card.contains (e.getPosition()) && onCancel)
            onCancel();
    }

    namespace
    {
        // Walks down the card, giving each item what is left of its nominal height.
        struct Column
        {
            // y is the next free position and bottom the lowest usable one; take never returns an
            // area past bottom.
            int x, width, y, bottom;
            juce::Rectangle<int> take (int nominal)
            {
                // Example: with bottom - y = 10 and nominal 20 the row gets 10 px; once y reaches
                // bottom, every later row has height 0 and y stays put.
                const int h = juce::jmin (juce::jmax (0, bottom - y), nominal);
                juce::Rectangle<int> r (x, y, width, h);
                y += h;
                return r;
            }
            void skip (int nominal) { take (nominal); }
        };
    }

    void ThemeOverlayPanel::resized()
    {
        const int W = getWidth(), H = getHeight();
        // The sum of every step below: 11 row heights (four labels, four sliders, glow row, glow
        // label, glow slider), eight gaps, the title's 20 and 2 extra for each of five label rows.
        // With rows 20, gaps 8, padding 24 and buttons 28 it gives 28 + 220 + 64 + 48 + 30 = 390.
        const int cardH = style.buttonHeight + 11 * style.rowHeight + 8 * style.rowGap + 2 * style.padding + 30;
        // Centred in the panel; a panel smaller than the card gives negative offsets.
        card = { (W - style.cardWidth) / 2, (H - cardH) / 2, style.cardWidth, cardH };

        const int cw = juce::jmax (0, style.cardWidth - 2 * style.padding);
        Column col { card.getX() + style.padding, cw, card.getY() + style.padding, card.getBottom() - style.padding };

        col.skip (20);
        col.skip (style.rowGap);

        juce::Slider* colourSliders[] = { &primaryHueSlider, &secondaryHueSlider, &primarySatSlider, &secondarySatSlider };
        for (int i = 0; i < 4; ++i)
        {
            if (i > 0)
                col.skip (style.rowGap);
            // Leaves room for the label row that paint draws above each slider.
            col.skip (style.rowHeight + 2);
            colourSliders[i]->setBounds (col.take (style.rowHeight));
        }

        col.skip (style.rowGap);
        const auto glowRow = col.take (style.rowHeight);
        // The toggle sits at the right edge of the row, valueWidth wide unless the column is
        // narrower.
        const int t = juce::jmin (cw, style.valueWidth);
        glowToggle.setBounds (glowRow.getX() + cw - t, glowRow.getY(), t, glowRow.getHeight());

        col.skip (style.rowGap);
        col.skip (style.rowHeight + 2);
        glowAmountSlider.setBounds (col.take (style.rowHeight));
        // The glow slider takes input only while glow is on; paint also skips its drawing then.
        glowAmountSlider.setEnabled (glowEnabled);

        col.skip (style.rowGap);
        col.skip (style.rowGap);
        const auto buttons = col.take (style.buttonHeight);
        // Example: card width 320 with padding 24 gives cw 272; with a gap of 4, bw = (272 - 8) /
        // 3 = 88.
        const int bw = (cw - 2 * style.buttonGap) / 3;
        int x = buttons.getX();
        const int right = buttons.getRight();
        auto place = [&] (juce::Component& c, int width)
        {
            const int w = juce::jmax (0, juce::jmin (width, right - x));
            c.setBounds (x, buttons.getY(), w, buttons.getHeight());
            // x never passes right, so later buttons shrink to zero width rather than spill out of
            // the row.
            x = juce::jmin (right, x + w + style.buttonGap);
        };
        place (resetBtn, juce::jmin (cw, bw));
        place (cancelBtn, bw);
        // OK takes whatever remains, so rounding leftovers from the division go to it.
        place (okBtn, right - x);
    }

    void ThemeOverlayPanel::drawSlider (juce::Graphics& g, const juce::Slider& slider, bool hueStrip, bool drawTrack) const
    {
        const auto b = slider.getBounds().toFloat();
        const float x = b.getX(), w = b.getWidth(), cy = b.getY() + b.getHeight() / 2.0f;

        if (hueStrip)
        {
            // Both the strip and the track are inset 4 px on each side, matching the span the
            // thumb centre travels.
            const float segment = (w - 8.0f) / 36.0f;
            for (int i = 0; i < 36; ++i)
            {
                g.setColour (juce::Colour::fromHSV ((float) i / 36.0f, 0.7f, 0.85f, 1.0f));
                // Each segment is drawn 1 px wider than its step so fractional positions leave no
                // gaps; segment i uses hue i/36.
                g.fillRect (x + 4.0f + (float) i * segment, cy - 3.0f, segment + 1.0f, 6.0f);
            }
        }
        else if (drawTrack)
        {
            g.setColour (style.trackColour);
            g.fillRoundedRectangle (x + 4.0f, cy - 2.0f, w - 8.0f, 4.0f, 2.0f);
        }
        else
        {
            // A non-hue slider with drawTrack false draws nothing, thumb included; a hue strip
            // ignores drawTrack.
            return;
        }

        const double range = slider.getMaximum() - slider.getMinimum();
        // Example: value 0.5 on 0..1 puts the thumb centre halfway along the inset track; a zero
        // range pins it at the left end.
        const float proportion = range > 0.0 ? (float) ((slider.getValue() - slider.getMinimum()) / range) : 0.0f;
        const juce::Rectangle<float> thumb (x + 4.0f + proportion * (w - 8.0f) - 5.0f, cy - 5.0f, 10.0f, 10.0f);
        g.setColour (style.thumbColour);
        g.fillEllipse (thumb);
        g.setColour (style.cardBorder);
        g.drawEllipse (thumb, 1.0f);
    }

    void ThemeOverlayPanel::paint (juce::Graphics& g)
    {
        const auto cardF = card.toFloat();
        g.setColour (style.cardBackground);
        g.fillRoundedRectangle (cardF, style.cornerRadius);
        g.setColour (style.cardBorder);
        // Reducing by half the stroke width keeps the whole border inside the card.
        g.drawRoundedRectangle (cardF.reduced (style.borderWidth * 0.5f), style.cornerRadius, style.borderWidth);

        const int cw = juce::jmax (0, style.cardWidth - 2 * style.padding);
        // Same Column walk as resized, so each label lands directly above the slider placed there.
        Column col { card.getX() + style.padding, cw, card.getY() + style.padding, card.getBottom() - style.padding };

        g.setColour (style.titleColour);
        g.setFont (style.titleFont);
        g.drawText ("Customize Colors", col.take (20), juce::Justification::centredLeft, true);
        col.skip (style.rowGap);

        auto drawLabel = [&] (const juce::String& text, juce::Rectangle<int> area, float alpha)
        {
            g.setColour (alpha < 1.0f ? style.labelColour.withAlpha (alpha) : style.labelColour);
            g.setFont (style.labelFont);
            g.drawText (text, area, juce::Justification::centredLeft, true);
        };

        // A label at the left of the row and its value, two decimals, at the right.
        auto valueRow = [&] (const juce::String& label, float value, juce::Rectangle<int> row, float alpha)
        {
            const auto labelArea = row.withWidth (juce::jmin (row.getWidth(), 100));
            drawLabel (label, labelArea, alpha);
            // The value gets at most valueWidth + 10 px, right-aligned at the row's end, with two
            // decimals, so 0.716 shows as 0.72.
            const int valueW = juce::jmin (row.getWidth() - labelArea.getWidth(), style.valueWidth + 10);
            g.setColour (alpha < 1.0f ? style.valueColour.withAlpha (alpha) : style.valueColour);
            g.setFont (style.valueFont);
            g.drawText (juce::String (value, 2), row.withLeft (row.getRight() - valueW), juce::Justification::centredRight, false);
        };

        const char* hueLabels[] = { "Primary Hue", "Secondary Hue" };
        const float hues[] = { primaryHue, secondaryHue };
        const char* satLabels[] = { "Primary Sat", "Secondary Sat" };
        const float sats[] = { primarySaturation, secondarySaturation };

        for (int i = 0; i < 4; ++i)
        {
            if (i > 0)
                col.skip (style.rowGap);
            // The label row's extra 2 px are consumed, but the text uses only rowHeight.
            const auto row = col.take (style.rowHeight + 2).withHeight (style.rowHeight);
            if (i < 2)
            {
                // Hue rows show a colour swatch instead of a number, drawn at saturation 0.6 and
                // brightness 0.9 for the slider's hue.
                const int w = juce::jmin (cw, style.valueWidth);
                const juce::Rectangle<float> swatch ((float) (row.getX() + cw - w + 1), (float) (row.getY() + 1),
                                                     (float) juce::jmax (0, w - 2), (float) juce::jmax (0, style.rowHeight - 2));
                g.setColour (juce::Colour::fromHSV (hues[i], 0.6f, 0.9f, 1.0f));
                g.fillRoundedRectangle (swatch, style.trackRadius);
                drawLabel (hueLabels[i], row.withWidth (juce::jmin (cw - w - 4, 100)), 1.0f);
            }
            else
            {
                valueRow (satLabels[i - 2], sats[i - 2], row, 1.0f);
            }
            // Skips the slider row that resized gave to the matching slider.
            col.skip (style.rowHeight);
        }

        col.skip (style.rowGap);
        const auto glowRow = col.take (style.rowHeight);
        const auto glowLabel = glowRow.withWidth (juce::jmin (cw, 100));
        drawLabel ("Glow", glowLabel, 1.0f);
        const int s = juce::jmin (cw - glowLabel.getWidth(), style.valueWidth);
        const juce::Rectangle<float> box ((float) (glowRow.getX() + cw - s + 2), (float) (glowRow.getY() + 2),
                                          (float) juce::jmax (0, s - 4), (float) juce::jmax (0, style.rowHeight - 4));
        g.setColour (style.trackColour);
        g.fillRoundedRectangle (box, style.trackRadius);
        if (glowEnabled)
        {
            g.setColour (style.thumbColour);
            g.fillRoundedRectangle (box.reduced (3.0f), 2.0f);
        }

        col.skip (style.rowGap);
        // With glow off, the amount row is drawn at alpha 76/255, about 0.3.
        const float dim = glowEnabled ? 1.0f : 76.0f / 255.0f;
        valueRow ("Glow Amount", glowIntensity, col.take (style.rowHeight + 2).withHeight (style.rowHeight), dim);

        // Drawn last, inside each slider's bounds; the child sliders paint afterwards with
        // transparent colours, so this drawing shows through.
        drawSlider (g, primaryHueSlider, true, true);
        drawSlider (g, secondaryHueSlider, true, true);
        drawSlider (g, primarySatSlider, false, true);
        drawSlider (g, secondarySatSlider, false, true);
        drawSlider (g, glowAmountSlider, false, glowEnabled);
    }
}
