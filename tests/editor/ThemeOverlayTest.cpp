// "Customize Colors": live preview while dragging, Cancel and Reset semantics, saving on OK, and
// the Glow Amount slider following the glow toggle.
#include "LogoMenuFixture.h"

#include "ui_core/Theme.h"
#include "ui_core/VisualizerStyle.h"

namespace
{
    using ui_core::ThemeSettings;

    // Off the sliders' 0.001 grid, so a value that went through a slider would show.
    const ThemeSettings customTheme { 0.55371f, 0.30127f, 0.48713f, 1.45629f, true, 0.25193f };
    // Reset previews exactly these values and OK after Reset writes them, so the tests compare
    // whole settings against this with ==.
    const ThemeSettings defaultTheme { 0.011f, 0.086f, 1.0f, 1.0f, true, 0.716f };
}

// Each test starts with customTheme applied and the editor restyled; before and traceBefore are
// read after that restyle, so they are what Cancel must bring back.
struct ThemeOverlayTest : LogoMenuFixture
{
    void SetUp() override
    {
        LogoMenuFixture::SetUp();
        ui_core::setThemeSettings (customTheme);
        editor->refreshThemeStyles();
        before = ui_core::getThemeSettings();
        traceBefore = editor->visualizer->getStyle().traceColour;
    }

    void open()
    {
        // The panel must cover the editor's whole bounds, which is what lets the Cancel test's
        // press beside the card reach the overlay's own mouseDown.
        editor->showThemeOverlay();
        ASSERT_NE (editor->colourOverlay.getPanel(), nullptr);
        ASSERT_EQ (overlay().getBounds(), editor->getLocalBounds());
    }

    // Presses on the slider at its current value and drags it to the given fraction of its width.
    static void drag (juce::Slider& slider, float fraction)
    {
        const auto range = slider.getMaximum() - slider.getMinimum();
        // Maps the current value onto the track with a 4 px inset at each end: width 208, range 0
        // to 1 and value 0.25 give 4 + 0.25 * 200 = 54. The drag target below is fraction * width
        // with no inset, so the value only lands near the fraction, which the hue test allows for
        // with 0.05.
        const float startX = 4.0f + (float) ((slider.getValue() - slider.getMinimum()) / range) * (float) (slider.getWidth() - 8);
        const float y = (float) slider.getHeight() / 2.0f;
        const auto down = mouseEvent (slider, { startX, y });
        slider.mouseDown (down);
        const auto now = juce::Time::getCurrentTime();
        // The drag keeps the press's source, modifiers and mouseDownPosition so the slider treats
        // it as the same press continuing; the final true marks the event as dragged.
        slider.mouseDrag (juce::MouseEvent (down.source, { fraction * (float) slider.getWidth(), y }, down.mods,
                                            down.pressure, 0.0f, 0.0f, 0.0f, 0.0f, &slider, &slider, now,
                                            down.mouseDownPosition, now, 1, true));
        slider.mouseUp (mouseEvent (slider, { fraction * (float) slider.getWidth(), y }));
    }

    juce::Colour currentTrace() const { return editor->visualizer->getStyle().traceColour; }

    // Only OK writes this file, so its absence shows that previewing and Cancel leave the disk
    // alone.
    juce::File themeFile() const { return home.settingsFolder().getChildFile ("theme-settings.xml"); }

    ThemeSettings before;
    juce::Colour traceBefore;
};

TEST_F (ThemeOverlayTest, OpensWithTheCurrentTheme)
{
    open();
    const auto& o = overlay();
    // The overlay's fields must equal the theme exactly; read back from the sliders, 0.48713 would
    // come back as about 0.487 and these checks would fail.
    EXPECT_EQ (o.primaryHue, before.primaryHue);
    EXPECT_EQ (o.secondaryHue, before.secondaryHue);
    EXPECT_EQ (o.primarySaturation, before.primarySaturationScale);
    EXPECT_EQ (o.secondarySaturation, before.secondarySaturationScale);
    EXPECT_EQ (o.glowEnabled, before.glowEnabled);
    EXPECT_EQ (o.glowIntensity, before.glowIntensity);
    EXPECT_NEAR (o.primarySatSlider.getValue(), before.primarySaturationScale, 0.0005); // on the 0.001 grid
    EXPECT_EQ (o.getCard(), juce::Rectangle<int> (190, 80, 320, 390));
    EXPECT_EQ (ui_core::getThemeSettings(), before) << "opening alone changes nothing";
}

TEST_F (ThemeOverlayTest, DraggingPrimaryHueRecoloursTheEditorAtOnce)
{
    open();
    auto& slider = overlay().primaryHueSlider;

    for (const float fraction : { 0.2f, 0.8f })
    {
        drag (slider, fraction);
        const auto now = ui_core::getThemeSettings();
        EXPECT_NEAR (slider.getValue(), fraction, 0.05);
        // The live theme takes the slider's snapped value, not the raw drag fraction.
        EXPECT_EQ (now.primaryHue, (float) slider.getValue());
        EXPECT_EQ (overlay().primaryHue, now.primaryHue);
        EXPECT_EQ (now.secondaryHue, before.secondaryHue);
        // The visualizer was restyled from the previewed theme, without a pump in between.
        EXPECT_EQ (currentTrace(), ui_core::computePrimaryTone (now, 6));
        EXPECT_NE (currentTrace(), traceBefore);
    }
    EXPECT_FALSE (themeFile().exists()) << "previewing writes nothing";
}

TEST_F (ThemeOverlayTest, CancelRestoresTheExactThemeFromBeforeOpening)
{
    // Edits only, Reset after edits, and a click beside the card in place of the Cancel button.
    for (const int variant : { 0, 1, 2 })
    {
        SCOPED_TRACE (variant);
        open();
        // getPanel() reads null as soon as the overlay closes, but the component may only be
        // deleted once messages are pumped; this SafePointer checks that deletion at the end.
        juce::Component::SafePointer<juce::Component> panel (editor->colourOverlay.getPanel());
        drag (overlay().primaryHueSlider, 0.7f);
        drag (overlay().secondarySatSlider, 0.1f);
        click (overlay().glowToggle);
        // Guards against an edit that changes nothing, which would let the restore checks pass
        // without proving anything.
        ASSERT_NE (ui_core::getThemeSettings(), before);

        if (variant == 1)
        {
            click (overlay().resetBtn);
            EXPECT_EQ (ui_core::getThemeSettings(), defaultTheme) << "Reset previews the defaults";
            ASSERT_NE (editor->colourOverlay.getPanel(), nullptr) << "and stays open";
        }

        if (variant == 2)
        {
            // A press on the card's free area does nothing; one beside the card cancels.
            const auto card = overlay().getCard();
            overlay().mouseDown (mouseEvent (overlay(), { (float) card.getX() + 5.0f, (float) card.getY() + 5.0f }));
            ASSERT_NE (editor->colourOverlay.getPanel(), nullptr);
            overlay().mouseDown (mouseEvent (overlay(), { 5.0f, 5.0f }));
        }
        else
        {
            click (overlay().cancelBtn);
        }

        EXPECT_EQ (editor->colourOverlay.getPanel(), nullptr);
        // Exact equality shows Cancel restores the saved settings, not values rounded through the
        // 0.001 slider grid.
        EXPECT_EQ (ui_core::getThemeSettings(), before);
        EXPECT_EQ (currentTrace(), traceBefore);
        testing_support::pumpMessages (10);
        EXPECT_EQ (panel, nullptr);
    }
    EXPECT_FALSE (themeFile().exists());
}

TEST_F (ThemeOverlayTest, ResetThenOkSavesTheDefaults)
{
    open();
    // A glow edit before Reset makes sure OK saves the defaults rather than the edited value.
    drag (overlay().glowAmountSlider, 0.1f);
    click (overlay().resetBtn);
    click (overlay().okBtn);

    EXPECT_EQ (editor->colourOverlay.getPanel(), nullptr);
    EXPECT_EQ (ui_core::getThemeSettings(), defaultTheme);
    EXPECT_EQ (currentTrace(), ui_core::computePrimaryTone (defaultTheme, 6));

    const auto xml = juce::parseXML (themeFile());
    ASSERT_NE (xml, nullptr) << themeFile().getFullPathName();
    juce::StringPairArray saved;
    // Each setting is saved as a VALUE element with name and val attributes, gathered here into a
    // name-to-text map.
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        saved.set (value->getStringAttribute ("name"), value->getStringAttribute ("val"));

    // The exact float comparisons below need the saved text to round back to the same float.
    auto stored = [&] (const char* key) { return (float) saved[key].getDoubleValue(); };
    EXPECT_EQ (stored ("primaryHue"), 0.011f);
    EXPECT_EQ (stored ("secondaryHue"), 0.086f);
    EXPECT_EQ (stored ("primarySaturationScale"), 1.0f);
    EXPECT_EQ (stored ("secondarySaturationScale"), 1.0f);
    EXPECT_EQ (saved["glowEnabled"].getIntValue(), 1);
    EXPECT_EQ (stored ("glowIntensity"), 0.716f);
}

TEST_F (ThemeOverlayTest, GlowOffDisablesGlowAmountAfterTheNextLayout)
{
    open();
    auto& amount = overlay().glowAmountSlider;
    ASSERT_TRUE (amount.isEnabled());

    // Toggling reaches the overlay, the live theme and the visualizer style at once, while Glow
    // Amount's enabled state is only checked after a resize has laid the overlay out again.
    click (overlay().glowToggle);
    EXPECT_FALSE (overlay().glowEnabled);
    EXPECT_FALSE (ui_core::getThemeSettings().glowEnabled);
    EXPECT_FALSE (editor->visualizer->getStyle().glowEnabled);

    editor->setSize (720, 560);
    EXPECT_EQ (overlay().getBounds(), editor->getLocalBounds());
    EXPECT_FALSE (amount.isEnabled());

    click (overlay().glowToggle);
    editor->setSize (700, 550);
    EXPECT_TRUE (amount.isEnabled());
}
