#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <cstdint>

// The editor's colour theme, its derived tones and tokens, and the embedded typography.
//
// Widgets never read any of this: the editor builds their style records from it (see
// StylePresets.h) and pushes them with setStyle, again after every theme change.
// Everything here is meant for the message thread; only themeVersion is atomic.
namespace ui_core
{
    struct ThemeSettings
    {
        float primaryHue = 0.011f;              // turns, 0..1
        float secondaryHue = 0.086f;            // turns, 0..1
        float primarySaturationScale = 1.0f;    // 0.25..2
        float secondarySaturationScale = 1.0f;  // 0.25..2
        bool glowEnabled = true;
        float glowIntensity = 0.716f;           // 0..1

        bool operator== (const ThemeSettings&) const noexcept = default;
    };

    //==============================================================================================
    // Current theme (process-wide; defaults until the first set).

    // Clamps every value into its range, stores it and bumps themeVersion, changed or not.
    void setThemeSettings (float primaryHue, float secondaryHue,
                           float primarySaturationScale, float secondarySaturationScale,
                           bool glowEnabled, float glowIntensity);
    void setThemeSettings (const ThemeSettings& settings);

    ThemeSettings getThemeSettings();

    // Incremented by every setThemeSettings call; caches compare against it.
    std::uint32_t getThemeVersion() noexcept;

    //==============================================================================================
    // Tone scales. Out-of-range indices give the top tone of the scale (negative ones tone 0).
    constexpr int numNeutralTones = 10;   // 0..9
    constexpr int numPrimaryTones = 11;   // 0..10
    constexpr int numSecondaryTones = 11; // 0..10

    juce::Colour neutralTone (int index);
    juce::Colour primaryTone (int index);
    juce::Colour secondaryTone (int index);

    // The tone of a scale for arbitrary theme settings, without touching the cache.
    juce::Colour computeNeutralTone (const ThemeSettings&, int index);
    juce::Colour computePrimaryTone (const ThemeSettings&, int index);
    juce::Colour computeSecondaryTone (const ThemeSettings&, int index);

    // Replaces a colour's alpha by a, clamped to [0, 1] (a <= 0 gives fully transparent).
    juce::Colour withAlpha (juce::Colour colour, float alpha) noexcept;

    //==============================================================================================
    // Cached tables. Each getter returns a reference that stays valid until the next theme change;
    // a changed themeVersion rebuilds the table on the next read.
    struct ColourTable
    {
        std::array<juce::Colour, numNeutralTones> neutral;
        std::array<juce::Colour, numPrimaryTones> primary;
        std::array<juce::Colour, numSecondaryTones> secondary;
    };

    struct ButtonTokens
    {
        // background normal, hover, pressed; foreground normal, hover, pressed
        std::array<juce::Colour, 6> colours;
        // per-state opacities in the same order
        std::array<float, 6> opacities {};
        float cornerRadius = 0.0f;
        int insetX = 0;
        int insetY = 0;
        int minHeight = 0;
        int minWidth = 0;
    };

    struct ButtonTokenSet
    {
        ButtonTokens accent;
        ButtonTokens neutral;
    };

    const ColourTable& colourTable();
    const std::array<float, 32>& opacityTokens();
    const std::array<float, 8>& radiusTokens();
    const std::array<int, 9>& spacingTokens();
    const std::array<float, 5>& strokeTokens();
    const std::array<juce::Colour, 7>& fieldTokens();
    const ButtonTokenSet& buttonTokens();

    //==============================================================================================
    // Typography.
    struct TextStyle
    {
        // family: 0 Space Mono, 1 Nunito, anything else Inter.
        // weight: 0 Bold, 1 Medium, 2 Regular, 3 SemiBold (Space Mono: 0 Bold, else Regular).
        std::uint8_t family = 1;
        std::uint8_t weight = 2;
        float size = 15.0f;
        float lineHeight = 22.0f;
        float letterSpacing = 0.0f;
    };

    namespace TextFamily { constexpr std::uint8_t spaceMono = 0, nunito = 1; }
    namespace TextWeight { constexpr std::uint8_t bold = 0, medium = 1, regular = 2, semiBold = 3; }

    inline constexpr TextStyle titleText   { TextFamily::nunito,    TextWeight::semiBold, 16.0f, 24.0f, 0.0f };
    inline constexpr TextStyle bodyText    { TextFamily::nunito,    TextWeight::regular,  15.0f, 22.0f, 0.0f };
    inline constexpr TextStyle captionText { TextFamily::nunito,    TextWeight::regular,  12.0f, 18.0f, 0.0f };
    inline constexpr TextStyle monoText    { TextFamily::spaceMono, TextWeight::regular,  13.0f, 18.0f, 0.0f };

    struct StyledFont
    {
        juce::Font font;
        float lineHeight = 0.0f;
        float letterSpacing = 0.0f;
    };

    // Nunito runs small for its nominal size, so its height and line height are scaled by 1.07.
    constexpr float nunitoSizeFactor = 1.07f;

    StyledFont makeStyledFont (const TextStyle& style);

    // weight: 0 Regular, 1 Medium, 2 SemiBold, 3 Bold (anything else Regular); height in pixels.
    juce::Font interFont (int weight, float height);
    juce::Font monoFont (float height);

    // The embedded typefaces, created once; useful for drawing code that wants the typeface itself.
    enum class EmbeddedFace
    {
        interRegular, interMedium, interSemiBold, interBold,
        nunitoRegular, nunitoMedium, nunitoSemiBold, nunitoBold,
        spaceMonoRegular, spaceMonoBold
    };
    juce::Typeface::Ptr embeddedTypeface (EmbeddedFace face);

    //==============================================================================================
    // "theme-settings.xml" in the user's Veltrane settings folder.

    // Reads the file (missing file or keys give the defaults), makes the result the current theme
    // through setThemeSettings and returns it as stored there (clamped).
    ThemeSettings loadThemeSettings();

    // Writes the six keys at once; a failed write is silent.
    void saveThemeSettings (const ThemeSettings& settings);
}
