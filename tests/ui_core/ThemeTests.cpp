/*
 * Checks the process-wide theme in ui_core: the tone functions that derive neutral, primary and
 * secondary colours from the hue and saturation-scale settings, the clamping setters and the
 * version counter, the cached colour and token tables built from them, the embedded-font helpers,
 * and loading and saving the settings file. All of these read one shared settings record, so the
 * fixture restores the defaults around every test. The file tests get a TempHome member whose
 * settings folder is where writeSettingsFile puts theme-settings.xml, and where loadThemeSettings
 * and saveThemeSettings read and write it. Each load also installs what it read as the current
 * settings.
 */
#include "support/TestSupport.h"

#include "ui_core/Theme.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ui_core;

namespace
{
    // Every test starts from, and leaves behind, the default theme.
    class ThemeTest : public testing::Test
    {
    protected:
        // The settings are global, so a test that leaves a non-default hue behind would shift
        // every later expectation that uses the tone functions.
        void SetUp() override { setThemeSettings (ThemeSettings {}); }
        void TearDown() override { setThemeSettings (ThemeSettings {}); }
    };

    // Alpha is fixed at 255 so the expected colours compare equal to the opaque tones by their
    // full ARGB value.
    juce::Colour hsb (float h, float s, float b) { return juce::Colour (h, s, b, (juce::uint8) 255); }

    void writeSettingsFile (const juce::File& folder, const juce::String& xml)
    {
        folder.createDirectory();
        // This file name in the given folder is the one loadThemeSettings reads; the round-trip
        // test finds saveThemeSettings writing the same path.
        ASSERT_TRUE (folder.getChildFile ("theme-settings.xml").replaceWithText (xml));
    }
}

TEST_F (ThemeTest, TonesFollowTheTableAndScales)
{
    // Only name, actual and expected are read by check; the two scale fields record which settings
    // each row was computed under.
    struct Case { const char* name; float primaryScale; float secondaryScale; juce::Colour actual; juce::Colour expected; };

    const auto check = [] (const std::vector<Case>& cases)
    {
        for (const auto& c : cases)
            EXPECT_EQ (c.actual.getARGB(), c.expected.getARGB()) << c.name;
    };

    // With the defaults, neutral and primary tones share one hue and secondary has its own. An
    // index past the top returns the top tone: neutral 12 gives neutral 9, primary 11 gives
    // primary 10.
    check ({
        { "neutral 0",   1, 1, neutralTone (0),    hsb (0.011f, 0.027f, 0.07f) },
        { "neutral 9",   1, 1, neutralTone (9),    hsb (0.011f, 0.027f, 0.94f) },
        { "primary 6",   1, 1, primaryTone (6),    hsb (0.011f, 0.623f, 0.90f) },
        { "primary 10",  1, 1, primaryTone (10),   hsb (0.011f, 0.474f, 0.99f) },
        { "secondary 0", 1, 1, secondaryTone (0),  hsb (0.086f, 1.0f, 0.30f) },
        { "secondary 9", 1, 1, secondaryTone (9),  hsb (0.086f, 0.661f, 0.98f) },
        { "neutral above the top is the top", 1, 1, neutralTone (12), neutralTone (9) },
        { "primary above the top is the top", 1, 1, primaryTone (11), primaryTone (10) },
    });

    // The arguments follow ThemeSettings order: primary hue, secondary hue, primary scale,
    // secondary scale, glow on, glow intensity. Neutral tones take the primary hue and scale:
    // neutral 0 has default saturation 0.027, so scale 2 gives 0.054. Primary 0 at scale 2 would
    // pass 1, so it is clamped to 1.0.
    setThemeSettings (0.5f, 0.7f, 2.0f, 0.5f, false, 0.3f);
    check ({
        { "scale 2 doubles neutral saturation", 2, 0.5f, neutralTone (0),   hsb (0.5f, 0.054f, 0.07f) },
        { "scale 2 clamps primary 0 at 1",      2, 0.5f, primaryTone (0),   hsb (0.5f, 1.0f, 0.30f) },
        { "secondary uses its own hue/scale",   2, 0.5f, secondaryTone (3), hsb (0.7f, 0.482f, 0.58f) },
    });

    // The cached table and the tone functions agree with a direct computation.
    const auto settings = getThemeSettings();
    // After the settings change, the cached table has to match a fresh computation at every index,
    // so a table that was not rebuilt shows up here.
    for (int i = 0; i < numPrimaryTones; ++i)
        EXPECT_EQ (colourTable().primary[(size_t) i], computePrimaryTone (settings, i)) << i;
}

TEST_F (ThemeTest, SettersClampEveryValue)
{
    struct Case { const char* name; ThemeSettings input; ThemeSettings expected; };
    // The arguments are in field order, so each row below lists inputs and expectations in the
    // same layout.
    const auto make = [] (float ph, float sh, float ps, float ss, bool g, float gi) { return ThemeSettings { ph, sh, ps, ss, g, gi }; };

    // Taken together, the rows give these ranges: hues 0 to 1, both saturation scales 0.25 to 2,
    // glow intensity 0 to 1. NaN in a float field becomes that field's default. With glow true
    // throughout, the NaN row equals ThemeSettings {}, so glow is on by default.
    const Case cases[] = {
        { "in range stays",       make (0.3f, 0.6f, 1.5f, 0.5f, false, 0.2f),   make (0.3f, 0.6f, 1.5f, 0.5f, false, 0.2f) },
        { "above the ranges",     make (1.5f, 7.0f, 3.0f, 2.5f, true, 2.0f),    make (1.0f, 1.0f, 2.0f, 2.0f, true, 1.0f) },
        { "below the ranges",     make (-0.2f, -1.0f, 0.1f, 0.0f, true, -1.0f), make (0.0f, 0.0f, 0.25f, 0.25f, true, 0.0f) },
        { "not-a-number is the default", make (NAN, NAN, NAN, NAN, true, NAN),  ThemeSettings {} },
    };

    for (const auto& c : cases)
    {
        setThemeSettings (c.input);
        EXPECT_EQ (getThemeSettings(), c.expected) << c.name;
    }
}

// The version rises by one on every set, even when the values are unchanged. Tables handed out by
// reference stay the same object and are rebuilt when read after the version has moved.
TEST_F (ThemeTest, EverySetBumpsTheVersionAndTablesFollowIt)
{
    const auto& table = colourTable();
    const auto before = getThemeVersion();

    // Passing the current values unchanged still counts as a set.
    setThemeSettings (getThemeSettings()); // unchanged values
    EXPECT_EQ (getThemeVersion(), before + 1);

    setThemeSettings (0.6f, 0.2f, 1.0f, 1.0f, true, 0.7f);
    EXPECT_EQ (getThemeVersion(), before + 2);

    // The reference handed out earlier now shows the new theme (rebuilt in place on read).
    EXPECT_EQ (colourTable().primary[6], hsb (0.6f, 0.623f, 0.90f));
    // The address check shows that callers may keep the reference across theme changes.
    EXPECT_EQ (&colourTable(), &table);
    // The field and button tables are built from the tones, so after a change they must reflect
    // the new primary hue of 0.6.
    EXPECT_EQ (fieldTokens()[4], primaryTone (5));
    EXPECT_EQ (buttonTokens().accent.colours[0], primaryTone (6));
    EXPECT_EQ (buttonTokens().neutral.colours[5], neutralTone (1));
}

TEST_F (ThemeTest, TokenTables)
{
    const auto& opacity = opacityTokens();
    // Only the opacity slots the code asserts are fixed here: 0 and 17 hold set values, 18 to 23
    // and 31 are zero, and 24 is fully opaque.
    EXPECT_FLOAT_EQ (opacity[0], 0.4f);
    EXPECT_FLOAT_EQ (opacity[17], 0.25f);
    for (int i = 18; i < 24; ++i)
        EXPECT_FLOAT_EQ (opacity[(size_t) i], 0.0f);
    EXPECT_FLOAT_EQ (opacity[24], 1.0f);
    EXPECT_FLOAT_EQ (opacity[31], 0.0f);

    EXPECT_EQ (radiusTokens(), (std::array<float, 8> { 0, 2, 4, 6, 8, 8, 10, 12 }));
    EXPECT_EQ (spacingTokens(), (std::array<int, 9> { 6, 16, 8, 0, 2, 3, 4, 8, 12 }));
    EXPECT_EQ (strokeTokens(), (std::array<float, 5> { 4, 1, 1.5f, 2, 2.5f }));

    const auto& fields = fieldTokens();
    const std::array<juce::Colour, 7> expectedFields { neutralTone (0), neutralTone (9), neutralTone (6), neutralTone (3),
                                                       primaryTone (5), primaryTone (8), neutralTone (0) };
    EXPECT_EQ (fields, expectedFields);

    // Accent buttons use primary tones 6 and 7 for their first two colours, and the neutral
    // variant uses its own, higher opacity set.
    const auto& accent = buttonTokens().accent;
    EXPECT_EQ (accent.colours[1], primaryTone (7));
    EXPECT_EQ (accent.opacities, (std::array<float, 6> { 0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.25f }));
    EXPECT_EQ (std::make_tuple (accent.cornerRadius, accent.insetX, accent.insetY, accent.minHeight, accent.minWidth),
               std::make_tuple (8.0f, 16, 8, 32, 72));
    EXPECT_EQ (buttonTokens().neutral.opacities, (std::array<float, 6> { 0.4f, 0.6f, 0.6f, 0.4f, 0.6f, 0.6f }));
}

//==================================================================================================
TEST (ThemeFonts, StyledFontsUseTheEmbeddedFaces)
{
    // TextStyle is given as family code, weight code, size, line height and letter spacing,
    // matching the rows below.
    struct Case { TextStyle style; const char* family; float height; float lineHeight; };

    // Family 1 scales size and line height by 1.07: 16 becomes 17.12 and 20 becomes 21.4. Family 0
    // is unscaled. An unknown family code falls back to the Inter face without the factor. An
    // unknown weight in family 1 also falls back to Inter but keeps the 1.07 factor.
    const Case cases[] = {
        { titleText,   "Nunito",     16.0f * 1.07f, 24.0f * 1.07f },
        { bodyText,    "Nunito",     15.0f * 1.07f, 22.0f * 1.07f },
        { monoText,    "Space Mono", 13.0f,         18.0f },
        { TextStyle { 0, 0, 10, 12, 0 },   "Space Mono", 10.0f, 12.0f },   // Space Mono Bold
        { TextStyle { 7, 2, 10, 12, 0 },   "Inter",      10.0f, 12.0f },   // unknown family
        { TextStyle { 1, 9, 16, 20, 0 },   "Inter",      17.12f, 21.4f },  // unknown weight, Nunito factor kept
        { TextStyle { 1, 1, 12, 18, 0.1f }, "Nunito",    12.84f, 19.26f },
    };

    for (const auto& c : cases)
    {
        const auto styled = makeStyledFont (c.style);
        const auto name = styled.font.getTypefacePtr()->getName();
        EXPECT_TRUE (name.startsWith (c.family)) << name;
        EXPECT_NEAR (styled.font.getHeight(), c.height, 1.0e-4f) << name;
        EXPECT_NEAR (styled.lineHeight, c.lineHeight, 1.0e-4f) << name;
        // Letter spacing becomes the font's extra kerning factor: 0.1 in the last row, and zero
        // elsewhere.
        EXPECT_FLOAT_EQ (styled.font.getExtraKerningFactor(), c.style.letterSpacing);
        // A positive width shows the face has usable glyphs, not only a name.
        EXPECT_GT (styled.font.getStringWidthFloat ("Tarnwell"), 0.0f);
    }

    // Weight codes pick distinct faces: the embedded files are all there.
    EXPECT_NE (makeStyledFont ({ 1, 0, 16, 20, 0 }).font.getTypefacePtr(), makeStyledFont ({ 1, 2, 16, 20, 0 }).font.getTypefacePtr());
    // Weight codes 0 and 2 must give different typeface objects in both families, which fails if a
    // face is missing and every weight falls back to one face.
    EXPECT_NE (makeStyledFont ({ 0, 0, 16, 20, 0 }).font.getTypefacePtr(), makeStyledFont ({ 0, 2, 16, 20, 0 }).font.getTypefacePtr());
}

TEST (ThemeFonts, InterAndMonoHelpers)
{
    EXPECT_EQ (interFont (0, 14).getTypefacePtr(), embeddedTypeface (EmbeddedFace::interRegular));
    EXPECT_EQ (interFont (1, 14).getTypefacePtr(), embeddedTypeface (EmbeddedFace::interMedium));
    EXPECT_EQ (interFont (2, 14).getTypefacePtr(), embeddedTypeface (EmbeddedFace::interSemiBold));
    EXPECT_EQ (interFont (3, 14).getTypefacePtr(), embeddedTypeface (EmbeddedFace::interBold));
    // Weight codes outside 0 to 3 fall back to the regular face.
    EXPECT_EQ (interFont (42, 14).getTypefacePtr(), embeddedTypeface (EmbeddedFace::interRegular));
    EXPECT_FLOAT_EQ (interFont (1, 11).getHeight(), 11.0f);

    const auto mono = monoFont (15);
    EXPECT_EQ (mono.getTypefacePtr(), embeddedTypeface (EmbeddedFace::spaceMonoRegular));
    EXPECT_FLOAT_EQ (mono.getHeight(), 15.0f);
    // Monospaced: digits and a period are equally wide.
    EXPECT_FLOAT_EQ (mono.getStringWidthFloat ("000"), mono.getStringWidthFloat ("1.1"));

    // Created once: asking again hands out the same typeface object.
    for (auto face : { EmbeddedFace::interBold, EmbeddedFace::nunitoMedium, EmbeddedFace::spaceMonoBold })
    {
        ASSERT_NE (embeddedTypeface (face), nullptr);
        // The same pointer twice shows the typeface is built once and then cached.
        EXPECT_EQ (embeddedTypeface (face), embeddedTypeface (face));
    }
}

//==================================================================================================
class ThemeFileTest : public ThemeTest
{
protected:
    // Gives each file test its own settings folder, so reads and writes stay away from any real
    // settings.
    testing_support::TempHome home;
};

TEST_F (ThemeFileTest, MissingOrCorruptFileGivesTheDefaults)
{
    // The null entry means no file is written. The other two are non-XML text and XML cut off
    // mid-attribute.
    for (const auto* content : { (const char*) nullptr, "this is not xml <<<", "<PROPERTIES><VALUE name=\"primaryHue\" val=" })
    {
        // Starting from non-default values shows that a failed load really puts the defaults in
        // place, not merely leaves the previous settings alone.
        setThemeSettings (0.5f, 0.5f, 2.0f, 2.0f, false, 0.0f);
        if (content != nullptr)
            writeSettingsFile (home.settingsFolder(), content);

        EXPECT_EQ (loadThemeSettings(), ThemeSettings {}) << (content ? content : "(no file)");
        EXPECT_EQ (getThemeSettings(), ThemeSettings {});
    }
}

// A file with only the old single key fills both saturation scales from it. Every key that is
// absent keeps its default, including the hue 0.011 and glow on.
TEST_F (ThemeFileTest, LegacySaturationScaleSeedsBothScales)
{
    writeSettingsFile (home.settingsFolder(),
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<PROPERTIES>\n  <VALUE name=\"saturationScale\" val=\"0.5\"/>\n</PROPERTIES>\n");

    const auto loaded = loadThemeSettings();
    EXPECT_FLOAT_EQ (loaded.primarySaturationScale, 0.5f);
    EXPECT_FLOAT_EQ (loaded.secondarySaturationScale, 0.5f);
    EXPECT_FLOAT_EQ (loaded.primaryHue, 0.011f);
    EXPECT_TRUE (loaded.glowEnabled);

    // The new keys win over the legacy one; stored values out of range are clamped on load.
    writeSettingsFile (home.settingsFolder(),
                       "<PROPERTIES><VALUE name=\"saturationScale\" val=\"0.5\"/>"
                       "<VALUE name=\"secondarySaturationScale\" val=\"1.5\"/>"
                       "<VALUE name=\"primaryHue\" val=\"3\"/></PROPERTIES>");
    // The new secondary key overrides the legacy value, while the primary scale still comes from
    // the legacy key. The stored hue of 3 is clamped to 1.
    const auto mixed = loadThemeSettings();
    EXPECT_FLOAT_EQ (mixed.primarySaturationScale, 0.5f);
    EXPECT_FLOAT_EQ (mixed.secondarySaturationScale, 1.5f);
    EXPECT_FLOAT_EQ (mixed.primaryHue, 1.0f);
}

TEST_F (ThemeFileTest, SaveThenLoadRoundTrips)
{
    // Every value is exact in binary floating point (quarters and eighths), so the text round trip
    // can be compared for exact equality.
    const ThemeSettings saved { 0.25f, 0.75f, 1.75f, 0.5f, false, 0.125f };
    saveThemeSettings (saved);

    const auto file = home.settingsFolder().getChildFile ("theme-settings.xml");
    ASSERT_TRUE (file.existsAsFile());

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
    juce::StringArray keys;
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        keys.add (value->getStringAttribute ("name"));
    // Sorting the names removes any dependence on the order the writer emits them; the check wants
    // exactly six keys and no legacy saturationScale.
    keys.sort (false);
    EXPECT_EQ (keys.joinIntoString (","),
               "glowEnabled,glowIntensity,primaryHue,primarySaturationScale,secondaryHue,secondarySaturationScale");

    // Resetting first shows that the later equality comes from the load, not from settings left in
    // memory.
    setThemeSettings (ThemeSettings {});
    EXPECT_EQ (loadThemeSettings(), saved);
    EXPECT_EQ (getThemeSettings(), saved);
}
