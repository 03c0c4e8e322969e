/*
 * Checks the ui_core widgets in two ways: by rendering them into images and reading single pixels
 * or counting matching ones, and by calling their key and focus handlers directly. Test styles use
 * pure, distinct colours, so a pixel's colour shows which style field drew it. A later group
 * checks the kit's rule that setStyle with an equal record causes no repaint, and that the style
 * presets follow the current global theme, which the last test restores to its defaults.
 */
#include "support/TestSupport.h"

#include "ui_core/Artwork.h"
#include "ui_core/IconButton.h"
#include "ui_core/InlineComboBox.h"
#include "ui_core/MultiLayerLogoButton.h"
#include "ui_core/NumberBox.h"
#include "ui_core/Rotary3DKnob.h"
#include "ui_core/StylePresets.h"
#include "ui_core/TextButton.h"
#include "ui_core/TextEditor.h"
#include "ui_core/TextLabel.h"
#include "ui_core/Theme.h"

#include <gtest/gtest.h>

using namespace ui_core;
using testing_support::countPixels;
using testing_support::pumpMessages;
using testing_support::render;

namespace
{
    // Colours far apart on every channel, so a tolerance of tens per channel still tells each
    // style field apart.
    const juce::Colour red { 0xffff0000 };
    const juce::Colour green { 0xff00ff00 };
    const juce::Colour blue { 0xff0000ff };
    const juce::Colour yellow { 0xffffff00 };

    // The square covers the middle of its view box, so the button's centre pixel tests the icon
    // colour and an edge column tests only the background.
    const char* squareIcon = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"
                             "<rect x=\"4\" y=\"4\" width=\"16\" height=\"16\"/></svg>";

    // Each icon state has its own colour while every background is red. Full hover and pressed
    // alphas make the background opaque in all enabled states.
    IconButtonStyle iconStyle()
    {
        IconButtonStyle style;
        style.iconNormal = green;
        style.iconHover = green;
        style.iconDisabled = blue;
        style.iconToggled = yellow;
        style.backgroundNormal = red;
        style.backgroundHover = red;
        style.backgroundPressed = red;
        style.hoverAlpha = 1.0f;
        style.pressedAlpha = 1.0f;
        style.toggledOutline = yellow;
        return style;
    }

    std::unique_ptr<IconButton> makeIconButton()
    {
        auto button = std::make_unique<IconButton> ("icon");
        button->setSize (40, 40);
        button->setStyle (iconStyle());
        button->setIcon (squareIcon);
        return button;
    }
}

TEST (IconButton, StatesPickBackgroundAndIcon)
{
    // background says whether anything is painted at the edge. iconStyle sets no pressed icon
    // colour, so the pressed case expects the grey that the style record holds otherwise.
    struct Case { const char* name; bool enabled; juce::Button::ButtonState state; bool toggled; bool background; juce::Colour icon; };
    const Case cases[] = {
        { "normal",   true,  juce::Button::buttonNormal, false, true,  green },
        { "pressed",  true,  juce::Button::buttonDown,   false, true,  juce::Colours::grey },
        { "toggled",  true,  juce::Button::buttonNormal, true,  true,  yellow },
        { "disabled", false, juce::Button::buttonNormal, false, false, blue },
        { "disabled while hovered", false, juce::Button::buttonOver, false, false, blue },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto button = makeIconButton();
        button->setVisible (true); // becoming visible resets the state from the real mouse
        button->setEnabled (c.enabled);
        button->setState (c.state);
        button->setToggleState (c.toggled, juce::dontSendNotification);
        const auto image = render (*button);

        // Column 1 lies inside the button but off the icon, so any alpha there means a background
        // was painted; disabled cases must leave it transparent.
        EXPECT_EQ (image.getPixelAt (1, 20).getAlpha() > 0, c.background) << "background at the edge";
        EXPECT_EQ (image.getPixelAt (20, 20), c.icon) << "icon in the middle";
    }

    // Disabled inside a disabled parent: no background either.
    juce::Component parent;
    // Only the parent is disabled; JUCE's isEnabled also checks parents, so the child must drop
    // its background as if it were disabled itself.
    auto child = makeIconButton();
    parent.setSize (40, 40);
    parent.addAndMakeVisible (*child);
    parent.setEnabled (false);
    EXPECT_EQ (render (parent).getPixelAt (1, 20).getAlpha(), 0);
}

TEST (IconButton, HoverAlphaZeroMeansNoHoverBackground)
{
    auto button = makeIconButton();
    auto style = iconStyle();
    style.backgroundNormal = juce::Colours::transparentBlack;
    // With a transparent normal background and a zero hover alpha, a hovered button must leave no
    // red at all; a tolerance of 60 also catches faint blended red.
    style.hoverAlpha = 0.0f;
    button->setStyle (style);
    button->setVisible (true);
    button->setState (juce::Button::buttonOver);
    EXPECT_EQ (countPixels (render (*button), red, 60), 0);
}

TEST (IconButton, UnparsableIconLeavesOnlyTheBackground)
{
    auto button = makeIconButton();
    // Malformed SVG must leave hasIcon false and no green pixels.
    button->setIcon ("<svg this is not xml");
    EXPECT_FALSE (button->hasIcon());
    const auto image = render (*button);
    EXPECT_EQ (countPixels (image, green, 60), 0);
    // More than 1000 of the 1600 pixels shows that the background still fills most of the button
    // without an icon.
    EXPECT_GT (countPixels (image, red, 10), 1000);
}

TEST (Artwork, EmbeddedSvgDocumentsParse)
{
    // Each embedded icon document must turn into a drawable.
    for (const auto& svg : { artwork::playIcon(), artwork::pauseIcon(), artwork::saveIcon() })
        EXPECT_NE (createDrawableFromSvg (svg), nullptr);

    // The logo layers are drawn in view-box units: 6.35 square.
    for (int layer = 1; layer <= artwork::numLogoLayers; ++layer)
    {
        auto drawable = createDrawableFromSvg (artwork::logoLayer (layer));
        ASSERT_NE (drawable, nullptr) << layer;
        auto* composite = dynamic_cast<juce::DrawableComposite*> (drawable.get());
        ASSERT_NE (composite, nullptr);
        EXPECT_EQ (composite->getContentArea(), juce::Rectangle<float> (0.0f, 0.0f, 6.35f, 6.35f)) << layer;
        const auto bounds = drawable->getDrawableBounds();
        // The allowed box reaches 0.01 past the view box on each side, room for paths that touch
        // its edge.
        EXPECT_TRUE (juce::Rectangle<float> (-0.01f, -0.01f, 6.37f, 6.37f).contains (bounds)) << layer << " stays inside the view box";
    }
    // Asking for layer 7 must give an empty string rather than a document.
    EXPECT_TRUE (artwork::logoLayer (7).isEmpty());
}

TEST (MultiLayerLogoButton, LayersAreRecolouredAndHoverSwapsThem)
{
    MultiLayerLogoButton logo ("logo");
    logo.setSize (68, 68);
    logo.setLayerSvg (0, "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 6.35 6.35\">"
                         "<rect x=\"1\" y=\"1\" width=\"4.35\" height=\"4.35\"/></svg>");
    logo.rebuildLayers();

    LogoButtonStyle style;
    style.layerColour[0] = green;
    style.layerHoverColour[0] = blue;
    style.logoSize = 64;
    style.inset = 2;
    logo.setStyle (style);

    // Pixel 34 is in the middle of the square, so it shows the layer colour: green normally, blue
    // once hovered.
    EXPECT_EQ (render (logo).getPixelAt (34, 34), green);
    logo.setVisible (true);
    logo.setState (juce::Button::buttonOver);
    EXPECT_EQ (render (logo).getPixelAt (34, 34), blue);
    // Scaled by 64 / 6.35 around the centre: the square spans about 12 to 56.
    EXPECT_EQ (render (logo).getPixelAt (14, 34), blue);
    // With inset 2 the logo starts at x = 2 and the square at about 12, so x = 8 falls in between
    // and stays transparent.
    EXPECT_EQ (render (logo).getPixelAt (8, 34).getAlpha(), 0);
}

TEST (TextButton, TextColourPerStateAndBorderAlways)
{
    TextButtonStyle style;
    // Large glyphs in MMMM give well over 30 text-coloured pixels to count.
    style.font = makeStyledFont (titleText).font.withHeight (30.0f);
    style.textNormal = green;
    // A transparent toggled colour counts as unset, so the toggled case expects the normal green.
    style.textToggled = juce::Colours::transparentBlack;
    style.textDisabled = blue;
    style.borderNormal = red;
    style.borderToggled = red;

    struct Case { const char* name; bool enabled; bool toggled; juce::Colour text; };
    const Case cases[] = {
        { "normal", true, false, green },
        { "toggled with a transparent toggled colour uses normal", true, true, green },
        { "disabled", false, false, blue },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ui_core::TextButton button ("button");
        button.setSize (120, 44);
        button.setStyle (style);
        button.setText ("MMMM");
        button.setEnabled (c.enabled);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        const auto image = render (button);
        EXPECT_GT (countPixels (image, c.text, 30), 30);
        // The red border must show in every case, including disabled.
        EXPECT_GT (countPixels (image, red, 30), 100) << "border";
    }
}

TEST (TextLabel, TooLongTextIsCutWithAnEllipsisOnOneLine)
{
    TextLabelStyle style;
    style.font = makeStyledFont (bodyText).font;
    style.insetX = 4;
    style.insetY = 2;
    style.minHeight = 10;
    TextLabel label ("Sample delay amount - latency compensation for sidechain input.");
    label.setSize (120, 24);
    label.setStyle (style);

    const auto image = render (label);
    // Text reaches close to the right edge of the text area but not past it.
    int rightmost = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 60)
                rightmost = x;
    // With insetX 4 on a 120 pixel label, the text area ends at x = 116. A rightmost inked pixel
    // past 100 shows the text was cut close to that edge rather than stopping short, and never
    // past it. Alpha above 60 ignores faint anti-aliasing.
    EXPECT_GT (rightmost, 100);
    EXPECT_LE (rightmost, 116);

    // Preferred height is the two vertical insets (2 + 2 = 4) plus the font height, rounded up.
    EXPECT_EQ (label.getPreferredHeight(), (int) std::ceil (4.0f + style.font.getHeight()));
}

//==================================================================================================
TEST (TextEditorKeys, CallbacksOnlyForUnmodifiedKeys)
{
    // Each case sends one key to a ui_core editor and to a plain juce::TextEditor. When the key is
    // ours, the matching ui_core callback runs once, the key is consumed and no framework callback
    // runs. Otherwise the editor must match the reference in both the consumed flag and the
    // framework callback count.
    struct Case { const char* name; int key; juce::ModifierKeys mods; bool callbackSet; bool ours; };
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    // A key with no callback set is not ours, so even a plain return must fall through to the
    // framework.
    const Case cases[] = {
        { "return",                  juce::KeyPress::returnKey, {},    true,  true },
        { "shift+return goes to the framework", juce::KeyPress::returnKey, shift, true, false },
        { "ctrl+return goes to the framework",  juce::KeyPress::returnKey, ctrl,  true, false },
        { "return without a callback",          juce::KeyPress::returnKey, {},    false, false },
        { "escape",                  juce::KeyPress::escapeKey, {},    true,  true },
        { "shift+escape",            juce::KeyPress::escapeKey, shift, true,  false },
        { "up",                      juce::KeyPress::upKey,     {},    true,  true },
        { "down",                    juce::KeyPress::downKey,   {},    true,  true },
        { "shift+down",              juce::KeyPress::downKey,   shift, true,  false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ui_core::TextEditor editor ("field");
        editor.setSize (200, 30);
        int ours = 0, framework = 0;
        if (c.callbackSet)
        {
            // All four callbacks share one counter; each case presses one key, so a count of 1
            // means exactly one callback ran.
            editor.onEnter = editor.onEscape = editor.onArrowUp = editor.onArrowDown = [&] { ++ours; };
        }
        // The base-class callbacks are reached through juce::TextEditor to count what the
        // framework itself reports for the same key.
        editor.juce::TextEditor::onReturnKey = [&] { ++framework; };
        editor.juce::TextEditor::onEscapeKey = [&] { ++framework; };

        // The framework's own editor, given the same key, shows what "not ours" must look like.
        juce::TextEditor reference;
        reference.setSize (200, 30);
        int referenceReports = 0;
        reference.onReturnKey = reference.onEscapeKey = [&] { ++referenceReports; };

        const juce::KeyPress key (c.key, c.mods, 0);
        const auto consumed = editor.keyPressed (key);
        const auto referenceConsumed = reference.keyPressed (key);
        // Pumped before counting, so framework callbacks that are posted to the message loop have
        // run too.
        pumpMessages();

        EXPECT_EQ (ours, c.ours ? 1 : 0);
        if (c.ours)
        {
            EXPECT_TRUE (consumed);
            EXPECT_EQ (framework, 0);
        }
        else
        {
            EXPECT_EQ (consumed, referenceConsumed);
            EXPECT_EQ (framework, referenceReports);
        }
    }
}

TEST (TextEditorKeys, FocusLossCallsBackSynchronously)
{
    ui_core::TextEditor editor ("field");
    int calls = 0;
    editor.onFocusOut = [&] { ++calls; };
    // Called directly and checked at once with no message pump, so onFocusOut must run inside
    // focusLost itself.
    editor.focusLost (juce::Component::focusChangedByMouseClick);
    EXPECT_EQ (calls, 1);
}

TEST (TextEditorStyle, AppliedToTheFrameworkEditor)
{
    ui_core::TextEditor editor ("field");
    editor.setText ("hello", false);
    auto style = dialogTextFieldStyle();
    style.indentX = 11;
    style.indentY = 3;
    style.multiLine = true;
    editor.setStyle (style);

    EXPECT_EQ (editor.getFont(), style.font);
    // Expected colours are the preset's theme tones, since only indents and multiLine were
    // overridden.
    EXPECT_EQ (editor.findColour (juce::TextEditor::backgroundColourId), neutralTone (0).withAlpha (0.4f));
    EXPECT_EQ (editor.findColour (juce::TextEditor::focusedOutlineColourId), primaryTone (5).withAlpha (0.9f));
    EXPECT_EQ (editor.findColour (juce::CaretComponent::caretColourId), secondaryTone (6));
    EXPECT_EQ (editor.getLeftIndent(), 11);
    EXPECT_EQ (editor.getTopIndent(), 3);
    EXPECT_TRUE (editor.isMultiLine());
    EXPECT_FALSE (editor.isReadOnly());
    // Text set before setStyle must survive it.
    EXPECT_EQ (editor.getText(), "hello");
}

//==================================================================================================
// The kit's convention: an equal style record changes nothing, a different one repaints.
namespace
{
    template <typename Widget, typename Style>
    void expectRepaintOnlyOnChange (Widget& widget, const Style& style, Style changed, const char* name)
    {
        widget.setSize (80, 50);
        widget.setStyle (style);
        // The counter is attached after the first setStyle, so only the repeat and the change are
        // counted. attachTo also makes the widget visible, which repaint requests need to reach
        // it.
        auto& repaints = testing_support::RepaintCounter::attachTo (widget);
        // Reset because attaching and showing the widget can itself record a repaint.
        repaints.count = 0;

        widget.setStyle (style);
        EXPECT_EQ (repaints.count, 0) << name << ": equal record";

        widget.setStyle (changed);
        EXPECT_GT (repaints.count, 0) << name << ": changed record";
    }
}

TEST (StyleConvention, EqualRecordCausesNoRepaint)
{
    IconButton icon;
    icon.setIcon (squareIcon);
    // Each widget gets its preset and a copy that differs in one field: a colour, a size, a suffix
    // or a field of the combo box's nested menu style.
    auto iconChanged = transportButtonStyle();
    iconChanged.iconNormal = red;
    expectRepaintOnlyOnChange (icon, transportButtonStyle(), iconChanged, "IconButton");

    MultiLayerLogoButton logo;
    auto logoChanged = logoStyle();
    logoChanged.logoSize = 40;
    expectRepaintOnlyOnChange (logo, logoStyle(), logoChanged, "MultiLayerLogoButton");

    TextLabel label ("Label");
    TextLabelStyle labelStyle;
    labelStyle.font = makeStyledFont (bodyText).font;
    auto labelChanged = labelStyle;
    labelChanged.insetX = 3;
    expectRepaintOnlyOnChange (label, labelStyle, labelChanged, "TextLabel");

    ui_core::TextButton button ("b");
    auto buttonChanged = dialogButtonStyle();
    buttonChanged.cornerRadius = 2.0f;
    expectRepaintOnlyOnChange (button, dialogButtonStyle(), buttonChanged, "TextButton");

    ui_core::TextEditor editor ("e");
    auto editorChanged = dialogTextFieldStyle();
    editorChanged.textColour = red;
    expectRepaintOnlyOnChange (editor, dialogTextFieldStyle(), editorChanged, "TextEditor");

    Rotary3DKnob knob;
    auto knobChanged = themedKnobStyle();
    knobChanged.pointerWidth = 3.0f;
    expectRepaintOnlyOnChange (knob, themedKnobStyle(), knobChanged, "Rotary3DKnob");

    NumberBox box ("X Lag");
    auto boxChanged = themedNumberBoxStyle();
    boxChanged.suffix = " smp";
    expectRepaintOnlyOnChange (box, themedNumberBoxStyle(), boxChanged, "NumberBox");

    InlineComboBox combo ("Size");
    auto comboChanged = themedComboStyle();
    comboChanged.menuStyle.textColour = red;
    expectRepaintOnlyOnChange (combo, themedComboStyle(), comboChanged, "InlineComboBox");
}

TEST (StylePresets, FollowTheCurrentTheme)
{
    // Theme settings are global, so every expected value below is written through the tone
    // functions rather than as a literal colour.
    setThemeSettings (0.4f, 0.9f, 0.5f, 1.5f, false, 0.2f);

    EXPECT_EQ (themedKnobStyle().accentColour, primaryTone (6));
    EXPECT_EQ (themedKnobStyle().trackColour, neutralTone (5).withAlpha (0.2f));
    EXPECT_EQ (themedTextEntryStyle().backdropColour, neutralTone (1).withAlpha ((juce::uint8) 0xD9));
    EXPECT_EQ (themedTextEntryStyle().caretColour, secondaryTone (6));
    EXPECT_EQ (themedNumberBoxStyle().editorTextColour, primaryTone (9));
    EXPECT_FLOAT_EQ (themedNumberBoxStyle().captionFont.getExtraKerningFactor(), 0.1f);
    EXPECT_EQ (themedNumberBoxStyle().suffix, "");
    EXPECT_EQ (themedComboStyle().menuStyle.highlightedBackgroundColour, neutralTone (0).withAlpha (0.6f));
    // The value font must use the embedded typeface itself, compared by pointer.
    EXPECT_EQ (themedComboStyle().valueFont.getTypefacePtr(), embeddedTypeface (EmbeddedFace::interSemiBold));
    EXPECT_EQ (dialogButtonStyle().textPressed, primaryTone (9));
    EXPECT_FLOAT_EQ (dialogButtonStyle().backgroundAlphaToggledPressed, 0.6f);
    EXPECT_EQ (transportButtonStyle().backgroundHover, primaryTone (7));
    EXPECT_FLOAT_EQ (transportButtonStyle().pressedAlpha, 0.3f);
    EXPECT_EQ (saveButtonStyle().iconNormal, neutralTone (8));
    EXPECT_EQ (saveButtonStyle().backgroundPressed, neutralTone (4));
    EXPECT_EQ (saveButtonStyle().iconSize, 27);
    EXPECT_EQ (logoStyle().layerHoverColour[1], primaryTone (10));
    EXPECT_EQ (logoStyle().layerColour[2], neutralTone (0));

    // Reached even after failed checks, since EXPECT does not end the test, so later tests start
    // from the default theme.
    setThemeSettings (ThemeSettings {});
}
