/*
 * Builds the style record of each widget in the kit from the theme's neutral, primary and
 * secondary tones and its token tables. Each function fills a fresh record, so the result reflects
 * the theme at the time of the call. Some presets start from another one and then override fields:
 * the combo box copies the menu preset, the status line's action button copies the dialog button,
 * and the save button copies the transport button. A change to a base preset therefore reaches
 * every preset built from it, except for fields the derived preset sets itself.
 */
#include "ui_core/StylePresets.h"

#include "ui_core/Theme.h"

namespace ui_core
{
    namespace
    {
        // Takes the font by value and returns the changed copy, so the caller's font is left as it
        // was.
        juce::Font withKerning (juce::Font font, float extraKerning)
        {
            font.setExtraKerningFactor (extraKerning);
            return font;
        }

        // Short names for the three tone lookups; the index is passed through unchanged, so n (5)
        // is neutralTone (5).
        juce::Colour n (int i) { return neutralTone (i); }
        juce::Colour p (int i) { return primaryTone (i); }
        juce::Colour s (int i) { return secondaryTone (i); }

        // Named so that the interFont calls read by name; they are passed through as interFont's
        // first argument and only mean something to that function.
        constexpr auto medium = 1, semiBold = 2;
    }

    KnobStyle themedKnobStyle()
    {
        KnobStyle style;
        // The track is a faint neutral, while the value arc and the accent share primary tone 6,
        // so the filled part of the knob matches its accent.
        style.trackColour = withAlpha (n (5), 0.2f);
        style.valueArcColour = p (6);
        style.trackThickness = 3.0f;
        style.pointerWidth = 2.0f;
        style.showFocusRing = false;
        style.bodyColour = n (4);
        style.accentColour = p (6);
        return style;
    }

    TextEntryStyle themedTextEntryStyle()
    {
        TextEntryStyle style;
        // makeStyledFont returns a record with a font member; only that font is kept here.
        style.font = makeStyledFont (monoText).font;
        style.textColour = p (6);
        style.caretColour = s (6);
        // Uses the colour's own byte alpha overload rather than the float withAlpha helper used
        // elsewhere in this file.
        style.backdropColour = n (1).withAlpha ((juce::uint8) 0xD9);
        style.backdropCornerRadius = 6.0f;
        return style;
    }

    NumberBoxStyle themedNumberBoxStyle()
    {
        NumberBoxStyle style;
        style.valueFont = monoFont (15.0f);
        style.captionFont = withKerning (interFont (medium, 11.0f), 0.1f);
        style.justification = juce::Justification::centred;
        // Every interaction state has a colour and a separate alpha. Normal background and border
        // are fully transparent, so the box shows only its texts until hover, drag or editing
        // gives it a fill.
        style.captionColour = n (5);
        style.valueColour = p (6);
        style.editorTextColour = p (9);
        style.captionGap = 2;
        style.backgroundNormal = juce::Colours::transparentBlack;
        style.backgroundNormalAlpha = 0.0f;
        style.backgroundHover = n (3);
        style.backgroundHoverAlpha = 0.3f;
        style.backgroundDrag = n (3);
        style.backgroundDragAlpha = 0.5f;
        style.backgroundEditing = n (2);
        style.backgroundEditingAlpha = 0.8f;
        style.borderNormal = juce::Colours::transparentBlack;
        style.borderNormalAlpha = 0.0f;
        style.borderActive = n (2);
        style.borderActiveAlpha = 0.6f;
        style.borderEditing = p (6);
        style.borderEditingAlpha = 0.8f;
        style.borderThickness = 1.0f;
        style.cornerRadius = 4.0f;
        style.insetX = 2;
        style.insetY = 2;
        style.dragSensitivity = 4.0f;
        style.suffix = {};
        return style;
    }

    MenuStyle themedMenuStyle()
    {
        // Token tables are read by index: opacity 1 and 2 for highlight and press, radius 3, and
        // spacing 1 and 2 for the item insets. Each index must exist in its table.
        const auto& opacity = opacityTokens();
        const auto& radius = radiusTokens();
        const auto& spacing = spacingTokens();

        MenuStyle style;
        style.font = makeStyledFont (bodyText).font;
        style.backgroundColour = n (1);
        style.borderColour = n (3);
        style.textColour = n (8);
        style.highlightedTextColour = p (6);
        style.pressedTextColour = n (8);
        style.disabledTextColour = n (4);
        style.separatorColour = withAlpha (n (3), 0.2f);
        // Highlighted and pressed backgrounds share neutral tone 0 and differ only in their
        // opacity tokens.
        style.highlightedBackgroundColour = withAlpha (n (0), opacity[1]);
        style.pressedBackgroundColour = withAlpha (n (0), opacity[2]);
        style.outlineColour = withAlpha (n (3), 0.4f);
        style.cornerRadius = radius[3];
        style.itemInsetX = spacing[1];
        style.itemInsetY = spacing[2];
        style.separatorThickness = 1;
        return style;
    }

    InlineComboBoxStyle themedComboStyle()
    {
        InlineComboBoxStyle style;
        style.valueFont = interFont (semiBold, 13.0f);
        style.captionFont = withKerning (interFont (medium, 11.0f), 0.1f);
        style.justification = juce::Justification::centred;
        style.captionColour = n (5);
        style.valueColour = p (6);
        style.captionGap = 2;
        style.hoverBackground = n (3);
        style.hoverBackgroundAlpha = 0.6f;
        style.hoverBorder = n (3);
        style.hoverBorderAlpha = 0.8f;
        style.borderThickness = 1.0f;
        style.cornerRadius = 4.0f;
        style.insetX = 6;
        style.insetY = 2;

        // The logo menu's look, with the combo's own font and colours on top.
        style.menuStyle = themedMenuStyle();
        // The background, text and highlighted text lines repeat what themedMenuStyle sets now, so
        // a later change to the menu preset leaves them unchanged here. The highlight alpha is
        // fixed at 0.6 instead of the menu's opacity token 1.
        style.menuStyle.font = interFont (semiBold, 13.0f);
        style.menuStyle.backgroundColour = n (1);
        style.menuStyle.textColour = n (8);
        style.menuStyle.highlightedTextColour = p (6);
        style.menuStyle.highlightedBackgroundColour = withAlpha (n (0), 0.6f);
        return style;
    }

    TextButtonStyle dialogButtonStyle()
    {
        // The neutral button token set supplies the six background alphas, the radius and the
        // insets.
        const auto& tokens = buttonTokens().neutral;

        TextButtonStyle style;
        style.font = makeStyledFont (titleText).font;
        style.justification = juce::Justification::centred;
        style.textNormal = n (8);
        style.textHover = n (8);
        style.textPressed = p (9);
        style.textDisabled = n (4);
        style.textToggled = p (6);
        // All four background colours are neutral tone 0, so the states differ only through
        // tokens.opacities 0 to 5, in the order normal, hover, pressed, toggled normal, toggled
        // hover and toggled pressed. A disabled TextButton paints with the normal alpha.
        style.backgroundNormal = style.backgroundHover = style.backgroundPressed = style.backgroundToggled = n (0);
        style.borderNormal = n (3);
        style.borderHover = n (3);
        style.borderPressed = n (4);
        style.borderToggled = p (5);
        style.backgroundAlphaNormal = tokens.opacities[0];
        style.backgroundAlphaHover = tokens.opacities[1];
        style.backgroundAlphaPressed = tokens.opacities[2];
        style.backgroundAlphaToggledNormal = tokens.opacities[3];
        style.backgroundAlphaToggledHover = tokens.opacities[4];
        style.backgroundAlphaToggledPressed = tokens.opacities[5];
        style.cornerRadius = tokens.cornerRadius;
        style.insetX = tokens.insetX;
        style.insetY = tokens.insetY;
        return style;
    }

    StatusLineStyle statusLineStyle()
    {
        // The two text styles are the same except for weight. The bold one is used both for the
        // lead text and for the action button.
        constexpr TextStyle lineText { TextFamily::nunito, TextWeight::medium, 13.0f, 18.0f, 0.0f };
        constexpr TextStyle leadText { TextFamily::nunito, TextWeight::bold, 13.0f, 18.0f, 0.0f };

        StatusLineStyle style;
        style.font = makeStyledFont (lineText).font;
        style.leadFont = makeStyledFont (leadText).font;
        style.text = n (7);
        // The severities as the command line's pictures colour them.
        style.severityColours = { n (5), n (8), s (6), p (7) };
        style.insetX = 16;
        style.dotSize = 6.0f;
        style.gap = 8;

        // Starts from the dialog button, so the action keeps its backgrounds and alpha tokens. It
        // overrides only the font, the normal and hover text and border, the insets and the
        // radius.
        style.action = dialogButtonStyle();
        style.action.font = makeStyledFont (leadText).font;
        style.action.textNormal = p (6);
        style.action.textHover = p (7);
        style.action.borderNormal = withAlpha (p (6), 0.5f);
        style.action.borderHover = p (6);
        style.action.insetX = 10;
        style.action.insetY = 2;
        style.action.cornerRadius = 4.0f;
        return style;
    }

    TextEditorStyle dialogTextFieldStyle()
    {
        TextEditorStyle style;
        style.font = makeStyledFont (bodyText).font;
        style.justification = juce::Justification::centredLeft;
        style.textColour = n (9);
        // The selection uses primary tone 8 at 0.3 alpha, and the caret uses secondary tone 6, the
        // same caret colour as the text entry preset.
        style.highlightColour = p (8);
        style.highlightAlpha = 0.3f;
        style.caretColour = s (6);
        style.backgroundColour = n (0);
        style.backgroundAlpha = 0.4f;
        style.outlineColour = n (3);
        style.outlineAlpha = 0.7f;
        style.focusedOutlineColour = p (5);
        style.focusedOutlineAlpha = 0.9f;
        style.shadowColour = n (0);
        style.shadowAlpha = 0.5f;
        style.scrollbarColour = juce::Colours::grey.withAlpha ((juce::uint8) 0x4C);
        style.indentX = 8;
        style.indentY = 4;
        style.multiLine = false;
        style.readOnly = false;
        return style;
    }

    IconButtonStyle transportButtonStyle()
    {
        // Hover and pressed take colours 1 and 2 and opacities 1 and 2 from the accent token set.
        // The normal background stays transparent, so the button shows only its icon until it is
        // hovered.
        const auto& accent = buttonTokens().accent;

        IconButtonStyle style;
        style.iconNormal = p (7);
        style.iconHover = p (6);
        style.iconPressed = n (1);
        style.iconDisabled = n (4);
        style.backgroundNormal = juce::Colours::transparentBlack;
        style.backgroundHover = accent.colours[1];
        style.backgroundPressed = accent.colours[2];
        style.focusRing = p (5);
        style.iconToggled = p (7);
        style.toggledOutline = p (5);
        style.hoverAlpha = accent.opacities[1];
        style.pressedAlpha = accent.opacities[2];
        style.cornerRadius = 8.0f;
        style.inset = 8;
        style.iconSize = 27;
        style.showFocusRing = false;
        return style;
    }

    IconButtonStyle saveButtonStyle()
    {
        const auto& neutral = buttonTokens().neutral;

        // Keeps the transport preset's sizes, radius, focus settings and disabled and pressed
        // icons. It swaps the accent tokens for the neutral set and changes only the normal and
        // toggled icon colours.
        auto style = transportButtonStyle();
        style.iconNormal = n (8);
        style.iconToggled = p (6);
        style.backgroundHover = neutral.colours[1];
        style.backgroundPressed = neutral.colours[2];
        style.hoverAlpha = neutral.opacities[1];
        style.pressedAlpha = neutral.opacities[2];
        return style;
    }

    LogoButtonStyle logoStyle()
    {
        LogoButtonStyle style;
        // The two lists run in parallel: entry i of layerColour and entry i of layerHoverColour
        // colour the same logo layer, so both lists need the same length and order.
        style.layerColour = { n (8), n (8), n (0), n (8), n (0), n (8) };
        style.layerHoverColour = { n (9), p (10), n (0), n (9), n (0), p (6) };
        style.logoSize = 64;
        style.inset = 2;
        style.cornerRadius = 6.0f;
        // The hover background is transparent with zero alpha, so hovering changes only the layer
        // colours.
        style.hoverBackground = juce::Colours::transparentBlack;
        style.hoverBackgroundAlpha = 0.0f;
        return style;
    }
}
