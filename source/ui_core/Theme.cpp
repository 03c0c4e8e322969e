/*
 * Holds the process-wide theme and turns it into colours, tokens and fonts. setThemeSettings
 * clamps incoming values into currentTheme and bumps themeVersion. Every token getter goes through
 * cachedTable, which rebuilds its table on the next read whenever that counter has moved, so
 * derived tables such as fieldTokens and buttonTokens pull fresh tones from colourTable inside
 * their own rebuild. Each tone is an HSV colour whose hue comes from the theme and whose
 * saturation and brightness come from a fixed per-index step table. Typefaces are built from the
 * embedded font data on first use and kept alive by a shutdown-deleted singleton, and the theme
 * persists through a platform settings file.
 */
#include "ui_core/Theme.h"

#include "platform/PlatformFolders.h"
#include "TarnwellResources.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <cmath>

namespace ui_core
{
    namespace
    {
        // Plain data, so it is constant-initialised before any code can read it.
        ThemeSettings currentTheme;
        // Bumped on every set, even when nothing changed; each cachedTable compares its stored
        // copy against it, so a new value forces one rebuild per table on its next read.
        std::atomic<std::uint32_t> themeVersion { 0 };

        // NaN has no place in a range: it falls back to the default rather than poisoning colours.
        float clampOr (float value, float low, float high, float fallback) noexcept
        {
            // jlimit clamps infinities to the nearest bound; only NaN, which compares false
            // against both bounds, needs the explicit check.
            return std::isnan (value) ? fallback : juce::jlimit (low, high, value);
        }

        // One row of a tone scale: k is multiplied by the theme's saturation scale to give the
        // saturation, and brightness is used as is.
        struct ToneStep { float k; float brightness; };

        constexpr ToneStep neutralSteps[numNeutralTones] = {
            { 0.027f, 0.07f }, { 0.027f, 0.10f }, { 0.041f, 0.14f }, { 0.041f, 0.18f }, { 0.054f, 0.27f },
            { 0.054f, 0.45f }, { 0.041f, 0.64f }, { 0.041f, 0.75f }, { 0.027f, 0.83f }, { 0.027f, 0.94f } };

        constexpr ToneStep primarySteps[numPrimaryTones] = {
            { 0.948f, 0.30f }, { 0.853f, 0.39f }, { 0.785f, 0.48f }, { 0.731f, 0.58f }, { 0.677f, 0.78f },
            { 0.65f,  0.88f }, { 0.623f, 0.90f }, { 0.636f, 0.99f }, { 0.636f, 1.00f }, { 0.501f, 0.98f },
            { 0.474f, 0.99f } };

        constexpr ToneStep secondarySteps[numSecondaryTones] = {
            { 1.0f,   0.30f }, { 1.0f,   0.39f }, { 1.0f,   0.48f }, { 0.964f, 0.58f }, { 0.893f, 0.78f },
            { 0.857f, 0.88f }, { 0.822f, 0.90f }, { 0.839f, 0.99f }, { 0.839f, 1.00f }, { 0.661f, 0.98f },
            { 0.625f, 0.99f } };

        template <size_t N>
        juce::Colour tone (const ToneStep (&steps)[N], float hue, float scale, int index)
        {
            // Indices outside the table are clamped, so -2 gives step 0 and 15 on an 11-step table
            // gives step 10.
            const auto& step = steps[(size_t) juce::jlimit (0, (int) N - 1, index)];
            // The saturation scale can reach 2, so the product is clamped again: primary step 0 at
            // scale 2 gives 0.948 × 2 = 1.896, stored as 1.0, while at scale 1 it stays 0.948.
            const auto saturation = juce::jlimit (0.0f, 1.0f, scale * step.k);
            // Computed tones are fully opaque; transparency is added afterwards through withAlpha.
            return juce::Colour (hue, saturation, step.brightness, (juce::uint8) 255);
        }

        // A table rebuilt from the theme whenever themeVersion has moved on since it was built.
        // The first build happens inside the static's initialiser, which the language makes
        // thread-safe; later rebuilds are message-thread only, like all style building.
        template <typename Table, typename Builder>
        const Table& cachedTable (Builder build)
        {
            // One Cache exists per Table and Builder pair; each getter passes its own lambda,
            // whose type is unique, so each getter gets its own static even when two share a Table
            // type.
            struct Cache
            {
                std::uint32_t version;
                Table table;
            };

            static Cache cache = [&build]
            {
                const auto version = themeVersion.load();
                return Cache { version, build() };
            }();

            const auto version = themeVersion.load();
            if (version != cache.version)
            {
                // The table is assigned in place, so references returned earlier still point at
                // the same storage but now see the rebuilt values.
                cache.table = build();
                cache.version = version;
            }
            return cache.table;
        }

        // Both button variants get the same fixed geometry here; only colours and opacities differ
        // between them.
        ButtonTokens makeButtonTokens (std::array<juce::Colour, 6> colours, std::array<float, 6> opacities)
        {
            ButtonTokens tokens;
            tokens.colours = colours;
            tokens.opacities = opacities;
            tokens.cornerRadius = 8.0f;
            tokens.insetX = 16;
            tokens.insetY = 8;
            tokens.minHeight = 32;
            tokens.minWidth = 72;
            return tokens;
        }
    }

    //==============================================================================================
    void setThemeSettings (float primaryHue, float secondaryHue,
                           float primarySaturationScale, float secondarySaturationScale,
                           bool glowEnabled, float glowIntensity)
    {
        // A default-constructed ThemeSettings supplies the fallback for each NaN argument.
        const ThemeSettings defaults;
        currentTheme.primaryHue = clampOr (primaryHue, 0.0f, 1.0f, defaults.primaryHue);
        currentTheme.secondaryHue = clampOr (secondaryHue, 0.0f, 1.0f, defaults.secondaryHue);
        // Example: a primary scale of 3.0 is stored as 2.0, 0.1 becomes 0.25, and NaN becomes the
        // default scale.
        currentTheme.primarySaturationScale = clampOr (primarySaturationScale, 0.25f, 2.0f, defaults.primarySaturationScale);
        currentTheme.secondarySaturationScale = clampOr (secondarySaturationScale, 0.25f, 2.0f, defaults.secondarySaturationScale);
        // The flag has no range, so it is stored unchanged.
        currentTheme.glowEnabled = glowEnabled;
        currentTheme.glowIntensity = clampOr (glowIntensity, 0.0f, 1.0f, defaults.glowIntensity);
        // Bumped only after every field is written, so a cache that sees the new version builds
        // from the complete new theme.
        themeVersion.fetch_add (1);
    }

    void setThemeSettings (const ThemeSettings& s)
    {
        // Routes through the six-argument form so a whole struct is clamped and versioned exactly
        // the same way.
        setThemeSettings (s.primaryHue, s.secondaryHue, s.primarySaturationScale,
                          s.secondarySaturationScale, s.glowEnabled, s.glowIntensity);
    }

    // Returns a copy, so later sets do not alter a value the caller already holds.
    ThemeSettings getThemeSettings() { return currentTheme; }

    std::uint32_t getThemeVersion() noexcept { return themeVersion.load(); }

    //==============================================================================================
    juce::Colour computeNeutralTone (const ThemeSettings& s, int index)
    {
        // The neutral scale is tinted with the primary hue and primary saturation scale; it has no
        // hue of its own.
        return tone (neutralSteps, s.primaryHue, s.primarySaturationScale, index);
    }

    juce::Colour computePrimaryTone (const ThemeSettings& s, int index)
    {
        return tone (primarySteps, s.primaryHue, s.primarySaturationScale, index);
    }

    juce::Colour computeSecondaryTone (const ThemeSettings& s, int index)
    {
        return tone (secondarySteps, s.secondaryHue, s.secondarySaturationScale, index);
    }

    juce::Colour withAlpha (juce::Colour colour, float alpha) noexcept
    {
        // Written as a negated comparison so NaN, which fails alpha > 0, also yields fully
        // transparent instead of reaching withAlpha.
        if (! (alpha > 0.0f))
            return colour.withAlpha ((juce::uint8) 0);
        // Values above 1 are capped, so 1.5 gives full opacity.
        return colour.withAlpha (juce::jmin (alpha, 1.0f));
    }

    const ColourTable& colourTable()
    {
        return cachedTable<ColourTable> ([]
        {
            // Built from currentTheme rather than a parameter, which is why the rebuild picks up
            // new values only after setThemeSettings has bumped the version.
            ColourTable table;
            for (int i = 0; i < numNeutralTones; ++i)   table.neutral[(size_t) i] = computeNeutralTone (currentTheme, i);
            for (int i = 0; i < numPrimaryTones; ++i)   table.primary[(size_t) i] = computePrimaryTone (currentTheme, i);
            for (int i = 0; i < numSecondaryTones; ++i) table.secondary[(size_t) i] = computeSecondaryTone (currentTheme, i);
            return table;
        });
    }

    juce::Colour neutralTone (int index)
    {
        // Same clamping as the compute functions: index 12 gives neutral tone 9 and -1 gives tone
        // 0.
        return colourTable().neutral[(size_t) juce::jlimit (0, numNeutralTones - 1, index)];
    }

    juce::Colour primaryTone (int index)
    {
        return colourTable().primary[(size_t) juce::jlimit (0, numPrimaryTones - 1, index)];
    }

    juce::Colour secondaryTone (int index)
    {
        return colourTable().secondary[(size_t) juce::jlimit (0, numSecondaryTones - 1, index)];
    }

    const std::array<float, 32>& opacityTokens()
    {
        return cachedTable<std::array<float, 32>> ([]
        {
            // These values do not depend on the theme; a version bump rebuilds them with the same
            // contents.
            return std::array<float, 32> { 0.4f, 0.6f, 0.8f, 0.4f, 0.6f, 0.8f, 0.4f, 0.6f, 0.6f, 0.4f, 0.6f, 0.6f,
                                           0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.25f,
                                           0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                           1.0f, 0.8f, 0.6f, 0.4f, 0.15f, 0.1f, 0.05f, 0.0f };
        });
    }

    const std::array<float, 8>& radiusTokens()
    {
        return cachedTable<std::array<float, 8>> ([]
        {
            return std::array<float, 8> { 0.0f, 2.0f, 4.0f, 6.0f, 8.0f, 8.0f, 10.0f, 12.0f };
        });
    }

    const std::array<int, 9>& spacingTokens()
    {
        return cachedTable<std::array<int, 9>> ([]
        {
            return std::array<int, 9> { 6, 16, 8, 0, 2, 3, 4, 8, 12 };
        });
    }

    const std::array<float, 5>& strokeTokens()
    {
        return cachedTable<std::array<float, 5>> ([]
        {
            return std::array<float, 5> { 4.0f, 1.0f, 1.5f, 2.0f, 2.5f };
        });
    }

    const std::array<juce::Colour, 7>& fieldTokens()
    {
        return cachedTable<std::array<juce::Colour, 7>> ([]
        {
            const auto& c = colourTable();
            // Calling colourTable inside the builder first refreshes the colour table if it is
            // stale, so these seven entries come from the current theme.
            return std::array<juce::Colour, 7> { c.neutral[0], c.neutral[9], c.neutral[6], c.neutral[3],
                                                 c.primary[5], c.primary[8], c.neutral[0] };
        });
    }

    const ButtonTokenSet& buttonTokens()
    {
        return cachedTable<ButtonTokenSet> ([]
        {
            const auto& c = colourTable();
            ButtonTokenSet set;
            // Order follows ButtonTokens, three backgrounds then three foregrounds: accent
            // backgrounds use primary tones 6, 7 and 5, and every foreground state uses neutral
            // tone 0, the lowest-brightness neutral step.
            set.accent = makeButtonTokens ({ c.primary[6], c.primary[7], c.primary[5], c.neutral[0], c.neutral[0], c.neutral[0] },
                                           { 0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.25f });
            set.neutral = makeButtonTokens ({ c.neutral[4], c.neutral[4], c.neutral[4], c.neutral[8], c.neutral[8], c.neutral[1] },
                                            { 0.4f, 0.6f, 0.6f, 0.4f, 0.6f, 0.6f });
            return set;
        });
    }

    //==============================================================================================
    namespace
    {
        constexpr int numEmbeddedFaces = 10;

        // The ten typefaces, made from the embedded font files in one go.
        struct EmbeddedTypefaces
        {
            EmbeddedTypefaces()
            {
                using namespace TarnwellResources;
                // The order of this list must match EmbeddedFace, because embeddedTypeface indexes
                // faces by the enum's integer value.
                const std::pair<const char*, int> files[numEmbeddedFaces] = {
                    { InterRegular_ttf, InterRegular_ttfSize },     { InterMedium_ttf, InterMedium_ttfSize },
                    { InterSemiBold_ttf, InterSemiBold_ttfSize },   { InterBold_ttf, InterBold_ttfSize },
                    { NunitoRegular_ttf, NunitoRegular_ttfSize },   { NunitoMedium_ttf, NunitoMedium_ttfSize },
                    { NunitoSemiBold_ttf, NunitoSemiBold_ttfSize }, { NunitoBold_ttf, NunitoBold_ttfSize },
                    { SpaceMonoRegular_ttf, SpaceMonoRegular_ttfSize }, { SpaceMonoBold_ttf, SpaceMonoBold_ttfSize } };

                // faces.size() equals numEmbeddedFaces, so the loop covers every entry in files.
                for (size_t i = 0; i < faces.size(); ++i)
                    faces[i] = juce::Typeface::createSystemTypefaceFor (files[i].first, (size_t) files[i].second);
            }

            std::array<juce::Typeface::Ptr, numEmbeddedFaces> faces;
        };

        // Keeps the shared typefaces alive until JUCE shuts down (plug-in unload), so they are
        // created once per process but never outlive the font engine or trip the leak checks.
        class TypefaceKeeper : private juce::DeletedAtShutdown
        {
        public:
            // Clearing the instance pointer lets getInstance build a fresh keeper if fonts are
            // requested again after the shutdown deletion, since the singleton is declared
            // recreatable.
            ~TypefaceKeeper() override { clearSingletonInstance(); }

            // A SharedResourcePointer shares one EmbeddedTypefaces among all pointers of that
            // type, so the faces are built when the first one appears and freed with the last.
            juce::SharedResourcePointer<EmbeddedTypefaces> typefaces;

            JUCE_DECLARE_SINGLETON (TypefaceKeeper, false)
        };

        JUCE_IMPLEMENT_SINGLETON (TypefaceKeeper)

        juce::Font fontFrom (juce::Typeface::Ptr typeface, float height)
        {
            // With no typeface the default font is used at the requested height.
            if (typeface == nullptr)
               #if JUCE_MAJOR_VERSION >= 8
                return juce::Font (juce::FontOptions (height));
               #else
                return juce::Font (height);
               #endif

           #if JUCE_MAJOR_VERSION >= 8
            return juce::Font (juce::FontOptions (typeface).withHeight (height));
           #else
            return juce::Font (typeface).withHeight (height);
           #endif
        }

        EmbeddedFace faceForStyle (const TextStyle& style)
        {
            // Weights above 3 match neither branch and reach the final return, as does any family
            // other than the two checked, whatever its weight.
            if (style.family == TextFamily::spaceMono)
            {
                if (style.weight == TextWeight::bold)
                    return EmbeddedFace::spaceMonoBold;
                // For the mono family, every weight from 1 to 3 selects the regular face.
                if (style.weight <= 3)
                    return EmbeddedFace::spaceMonoRegular;
            }
            else if (style.family == TextFamily::nunito)
            {
                switch (style.weight)
                {
                    case TextWeight::bold:     return EmbeddedFace::nunitoBold;
                    case TextWeight::medium:   return EmbeddedFace::nunitoMedium;
                    case TextWeight::regular:  return EmbeddedFace::nunitoRegular;
                    case TextWeight::semiBold: return EmbeddedFace::nunitoSemiBold;
                    default: break;
                }
            }
            return EmbeddedFace::interRegular;
        }
    }

    juce::Typeface::Ptr embeddedTypeface (EmbeddedFace face)
    {
        auto* keeper = TypefaceKeeper::getInstance();
        // The enum value is clamped before indexing, so an out-of-range cast still lands on a
        // valid face.
        return keeper->typefaces->faces[(size_t) juce::jlimit (0, numEmbeddedFaces - 1, (int) face)];
    }

    StyledFont makeStyledFont (const TextStyle& style)
    {
        // Example: bodyText at 15 px with line height 22 becomes a 16.05 px font with a 23.54 px
        // line height; other families keep their sizes.
        const auto factor = style.family == TextFamily::nunito ? nunitoSizeFactor : 1.0f;

        StyledFont result;
        result.font = fontFrom (embeddedTypeface (faceForStyle (style)), style.size * factor);
        // Letter spacing is applied as the font's extra kerning factor and also copied out for
        // layout code.
        result.font.setExtraKerningFactor (style.letterSpacing);
       #if JUCE_MAJOR_VERSION >= 8
        // JUCE 8 fonts can fall back to other typefaces for glyphs the embedded face lacks.
        result.font.setFallbackEnabled (true);
       #endif
        result.lineHeight = style.lineHeight * factor;
        result.letterSpacing = style.letterSpacing;
        return result;
    }

    juce::Font interFont (int weight, float height)
    {
        static constexpr EmbeddedFace byWeight[] = { EmbeddedFace::interRegular, EmbeddedFace::interMedium,
                                                     EmbeddedFace::interSemiBold, EmbeddedFace::interBold };
        // This index order runs from regular to bold, unlike TextWeight, where 0 is bold; values
        // outside 0..3 give the regular face.
        const auto face = (weight >= 0 && weight <= 3) ? byWeight[weight] : EmbeddedFace::interRegular;
        return fontFrom (embeddedTypeface (face), height);
    }

    juce::Font monoFont (float height)
    {
        return fontFrom (embeddedTypeface (EmbeddedFace::spaceMonoRegular), height);
    }

    //==============================================================================================
    namespace
    {
        const juce::String settingsName = "theme-settings";

        float readFloat (juce::PropertiesFile& file, const char* key, float fallback)
        {
            // The file stores doubles; a missing key yields the fallback, and the result is
            // narrowed to float.
            return (float) file.getDoubleValue (key, (double) fallback);
        }
    }

    ThemeSettings loadThemeSettings()
    {
        const ThemeSettings defaults;
        ThemeSettings loaded = defaults;

        // With no file, loaded keeps every default and still goes through setThemeSettings, so the
        // version is bumped either way.
        if (auto file = platform::openSettingsFile (settingsName))
        {
            loaded.primaryHue = readFloat (*file, "primaryHue", defaults.primaryHue);
            loaded.secondaryHue = readFloat (*file, "secondaryHue", defaults.secondaryHue);
            // Older versions had one saturation scale for both ramps; it still seeds both.
            const auto legacyScale = readFloat (*file, "saturationScale", 1.0f);
            // A per-ramp key wins when present; otherwise the legacy scale is used, which is
            // itself 1.0 when absent.
            loaded.primarySaturationScale = readFloat (*file, "primarySaturationScale", legacyScale);
            loaded.secondarySaturationScale = readFloat (*file, "secondarySaturationScale", legacyScale);
            loaded.glowEnabled = file->getBoolValue ("glowEnabled", defaults.glowEnabled);
            // Values are taken as stored; range checks happen in setThemeSettings.
            loaded.glowIntensity = readFloat (*file, "glowIntensity", defaults.glowIntensity);
        }

        setThemeSettings (loaded);
        // Reading back gives the clamped values, so a stored hue of 1.4 is returned as 1.0.
        return getThemeSettings();
    }

    void saveThemeSettings (const ThemeSettings& settings)
    {
        // The file is opened again on each save; when it cannot be opened, nothing is written.
        auto file = platform::openSettingsFile (settingsName);
        if (file == nullptr)
            return;

        // The settings are written as given, without clamping.
        file->setValue ("primaryHue", (double) settings.primaryHue);
        file->setValue ("secondaryHue", (double) settings.secondaryHue);
        file->setValue ("primarySaturationScale", (double) settings.primarySaturationScale);
        file->setValue ("secondarySaturationScale", (double) settings.secondarySaturationScale);
        file->setValue ("glowEnabled", settings.glowEnabled);
        file->setValue ("glowIntensity", (double) settings.glowIntensity);
        // Writes to disk only when a value has changed; its result is not checked.
        file->saveIfNeeded();
    }
}
