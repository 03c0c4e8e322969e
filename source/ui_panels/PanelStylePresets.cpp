/*
 * Builds the style records the panels take, each built from scratch on every call from the theme's
 * neutral and primary tones and spacing tokens as they are at that moment. Several presets derive
 * from others: scaleDisplayStyle starts from displayStyle, smoothingControlsStyle from
 * scaleControlsStyle, and statusDetailsStyle copies the body fields of scaleControlsStyle, so a
 * change to a base preset carries into the presets built on it.
 */
#include "ui_panels/PanelStylePresets.h"

#include "ui_core/Theme.h"

namespace ui_panels
{
    namespace
    {
        // Takes the font by value and returns the changed copy, so a freshly built font can be
        // wrapped in one expression.
        juce::Font withKerning (juce::Font font, float extraKerning)
        {
            font.setExtraKerningFactor (extraKerning);
            return font;
        }

        // Shorthands for the theme's neutral and primary tone scales, read at call time so a theme
        // change shows on the next build.
        juce::Colour n (int i) { return ui_core::neutralTone (i); }
        juce::Colour p (int i) { return ui_core::primaryTone (i); }

        // Weight selectors passed as interFont's first argument.
        constexpr auto interMedium = 1, interSemiBold = 2;
    }

    ui_core::TextLabelStyle panelLabelStyle()
    {
        ui_core::TextLabelStyle style;
        style.font = withKerning (ui_core::interFont (interMedium, 11.0f), 0.1f);
        style.uppercase = true;
        style.justification = juce::Justification::centred;
        style.textColour = n (5);
        style.disabledTextColour = n (4);
        style.insetX = 0;
        style.insetY = 0;
        style.minHeight = 14;
        return style;
    }

    StripStyle stripStyle()
    {
        const auto& spacing = ui_core::spacingTokens();

        StripStyle style;
        style.background = n (2);
        style.backgroundAlpha = 1.0f;
        style.border = n (4);
        style.borderAlpha = 0.3f;
        style.borderThickness = 1.0f;
        style.cornerRadius = 6.0f;
        style.shadowAlpha = 0.06f;
        style.shadowOffsetY = 1;
        style.shadowRadius = 3;
        style.gap = spacing[6];        // 4
        style.marginX = spacing[0];    // 6
        style.marginY = 4;
        style.separator = juce::Colours::white;
        style.separatorAlpha = 0.0f;
        style.separatorThickness = 1.0f;
        style.separatorInset = 0.25f;
        return style;
    }

    ui_core::TooltipPanelStyle tooltipPanelStyle()
    {
        // Nunito Medium at 15 becomes 16.05 pixels high through the family's size factor.
        ui_core::TextStyle medium15 { ui_core::TextFamily::nunito, ui_core::TextWeight::medium, 15.0f, 22.0f, 0.05f };

        ui_core::TooltipPanelStyle style;
        style.background = n (0);
        style.backgroundOpacity = 0.0f;
        style.text = n (6);
        style.font = withKerning (ui_core::makeStyledFont (medium15).font, 0.05f);
        style.insetX = ui_core::spacingTokens()[1];   // 16
        style.cornerRadius = 0.0f;
        style.border = n (3);
        style.borderThickness = 0.0f;
        return style;
    }

    ui_core::DisplayStyle displayStyle()
    {
        const auto inset = ui_core::spacingTokens()[4];   // 2

        ui_core::DisplayStyle style;
        style.valueFont = ui_core::interFont (interSemiBold, 14.0f);
        style.captionFont = withKerning (ui_core::interFont (interMedium, 11.0f), 0.1f);
        style.captionColour = n (5);
        style.valueColour = p (6);
        style.background = juce::Colours::transparentBlack;
        style.backgroundAlpha = 0.0f;
        style.hoverBackground = n (3);
        style.hoverBackgroundAlpha = 0.3f;
        style.pressedBackground = n (3);
        style.pressedBackgroundAlpha = 0.5f;
        style.hoverBorder = n (2);
        style.hoverBorderAlpha = 0.6f;
        style.borderThickness = 1.0f;
        style.cornerRadius = 4.0f;
        style.insetX = inset;
        style.insetY = inset;
        return style;
    }

    ui_core::DisplayStyle scaleDisplayStyle()
    {
        // Copies every displayStyle field, so the scale tab differs from the smoothing tab only in
        // its value font.
        auto style = displayStyle();
        style.valueFont = ui_core::monoFont (15.0f);
        return style;
    }

    ControlsPanelStyle scaleControlsStyle()
    {
        const auto& spacing = ui_core::spacingTokens();

        ControlsPanelStyle style;
        style.background = n (2);
        style.backgroundAlpha = 0.98f;
        style.border = n (2);
        style.borderAlpha = 0.6f;
        style.borderThickness = 1.0f;
        style.cornerRadius = 8.0f;
        style.shadowAlpha = 0.3f;
        // A negative offset shifts the shadow upward, above the panel, where the status details
        // panel below uses a positive one.
        style.shadowOffsetY = -2;
        style.shadowRadius = 8;
        style.margin = spacing[0];       // 6
        style.knobGap = spacing[7];      // 8
        style.captionGap = spacing[4];   // 2
        return style;
    }

    ControlsPanelStyle smoothingControlsStyle()
    {
        // Takes colours, border, radius and shadow from the scale panel, then narrows the knob gap
        // from 8 to 2.
        auto style = scaleControlsStyle();
        style.knobGap = ui_core::spacingTokens()[4];   // 2
        // Restores the type's default caption gap, undoing the 2 taken over from
        // scaleControlsStyle.
        style.captionGap = ControlsPanelStyle().captionGap;
        return style;
    }

    StatusDetailsStyle statusDetailsStyle()
    {
        // Built only to copy its body fields below, so the details panel and the knob panels stay
        // alike across theme changes.
        const auto controls = scaleControlsStyle();
        constexpr ui_core::TextStyle headingText { ui_core::TextFamily::nunito, ui_core::TextWeight::semiBold, 13.0f, 18.0f, 0.0f };

        StatusDetailsStyle style;
        style.headingFont = ui_core::makeStyledFont (headingText).font;
        style.labelFont = withKerning (ui_core::interFont (interMedium, 11.0f), 0.1f);
        style.valueFont = ui_core::makeStyledFont (ui_core::captionText).font;
        style.heading = n (8);
        style.label = n (5);
        style.value = n (7);
        // The body of the knob panels, its shadow falling down rather than up.
        style.background = controls.background;
        style.backgroundAlpha = controls.backgroundAlpha;
        // The one body colour not copied: the outline uses tone 3 where the knob panels use tone
        // 2.
        style.border = n (3);
        style.borderAlpha = controls.borderAlpha;
        style.borderThickness = controls.borderThickness;
        style.cornerRadius = controls.cornerRadius;
        style.shadowAlpha = controls.shadowAlpha;
        style.shadowOffsetY = 2;
        style.shadowRadius = controls.shadowRadius;
        // These layout figures equal StatusDetailsStyle's own defaults: inset 10, row gap 2,
        // column gap 12.
        style.inset = 10;
        style.rowGap = 2;
        style.columnGap = 12;
        return style;
    }
}
