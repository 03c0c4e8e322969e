/*
 * Opens the theme panel over the owner as a modal overlay, seeded from a snapshot of the current
 * theme. Each edit is applied at once through apply, which also calls onThemeChanged. OK sets and
 * saves the chosen theme, while Cancel reapplies the snapshot; both then close, which removes the
 * panel and defers its deletion. Every handler first checks that the owner still exists.
 */
#include "editor/ColourOverlay.h"

#include "editor/DeferredDelete.h"
#include "editor/ModalOverlay.h"
#include "ui_core/ThemeOverlayPanel.h"

ColourOverlay::ColourOverlay (juce::Component& ownerToUse) : owner (ownerToUse) {}

ColourOverlay::~ColourOverlay() = default;

void ColourOverlay::show()
{
    // This snapshot is what Cancel restores, and it is taken before the panel can change anything.
    themeBeforeEdit = ui_core::getThemeSettings();

    // An open panel is destroyed right away, before the new one takes its place.
    panel.reset();
    panel = std::make_unique<ui_core::ThemeOverlayPanel>();
    panel->setStyle (ui_core::themeOverlayStyle());
    const auto& t = themeBeforeEdit;
    panel->setValues (t.primaryHue, t.secondaryHue, t.primarySaturationScale, t.secondarySaturationScale,
                      t.glowEnabled, t.glowIntensity);

    // The panel's handlers reach this object only while its owner exists.
    const juce::Component::SafePointer<juce::Component> alive (&owner);

    panel->onChange = [this, alive] (float pHue, float sHue, float pSat, float sSat, bool glow, float intensity)
    {
        if (alive != nullptr)
            apply ({ pHue, sHue, pSat, sSat, glow, intensity });
    };
    panel->onOk = [this, alive] (float pHue, float sHue, float pSat, float sSat, bool glow, float intensity)
    {
        if (alive == nullptr)
            return;
        // OK sets the chosen values before saving them, so the saved theme and the live theme
        // match.
        ui_core::setThemeSettings (pHue, sHue, pSat, sSat, glow, intensity);
        ui_core::saveThemeSettings ({ pHue, sHue, pSat, sSat, glow, intensity });
        if (onThemeChanged != nullptr)
            onThemeChanged();
        close();
    };
    panel->onCancel = [this, alive]
    {
        if (alive == nullptr)
            return;
        apply (themeBeforeEdit);
        close();
    };

    showModalOverlay (owner, *panel);
}

void ColourOverlay::apply (const ui_core::ThemeSettings& settings)
{
    ui_core::setThemeSettings (settings);
    if (onThemeChanged != nullptr)
        onThemeChanged();
}

void ColourOverlay::close()
{
    disposeLater (std::move (panel));
}

void ColourOverlay::restyle()
{
    if (panel != nullptr)
        panel->setStyle (ui_core::themeOverlayStyle());
}
