// The editor's overlays: the colour dialog, the artist-name dialog and the update check.
#include "editor/PluginEditor.h"

#include "editor/ArtistNameDialog.h"
#include "editor/DeferredDelete.h"
#include "ui_core/ThemeOverlayPanel.h"

void PluginProcessorEditor::showThemeOverlay()
{
    // Snapshot of the theme before editing, which Cancel puts back.
    themeBeforeEdit = ui_core::getThemeSettings();

    themeOverlay.reset();
    themeOverlay = std::make_unique<ui_core::ThemeOverlayPanel>();
    themeOverlay->setStyle (ui_core::themeOverlayStyle());
    const auto& t = themeBeforeEdit;
    themeOverlay->setValues (t.primaryHue, t.secondaryHue, t.primarySaturationScale, t.secondarySaturationScale,
                             t.glowEnabled, t.glowIntensity);

    // Live preview for each edit: it sets the theme in memory and restyles the editor without
    // saving.
    auto apply = [this] (float pHue, float sHue, float pSat, float sSat, bool glow, float intensity)
    {
        ui_core::setThemeSettings (pHue, sHue, pSat, sSat, glow, intensity);
        refreshThemeStyles();
    };

    themeOverlay->onChange = apply;
    themeOverlay->onOk = [this] (float pHue, float sHue, float pSat, float sSat, bool glow, float intensity)
    {
        ui_core::setThemeSettings (pHue, sHue, pSat, sSat, glow, intensity);
        ui_core::saveThemeSettings ({ pHue, sHue, pSat, sSat, glow, intensity });
        refreshThemeStyles();
        // Moving the panel out from inside its own handler hands it to disposeLater. That removes
        // it from the screen now and deletes it only after the handler has returned.
        disposeLater (std::move (themeOverlay));
    };
    themeOverlay->onCancel = [this]
    {
        // Cancel puts back the snapshot taken when the panel opened and restyles to match.
        ui_core::setThemeSettings (themeBeforeEdit);
        refreshThemeStyles();
        disposeLater (std::move (themeOverlay));
    };

    addAndMakeVisible (*themeOverlay);
    // The panel is kept above the editor's other children and sized to cover the whole editor.
    themeOverlay->setAlwaysOnTop (true);
    themeOverlay->setBounds (getLocalBounds());
    themeOverlay->toFront (false);
}

void PluginProcessorEditor::restyleThemeOverlay()
{
    if (themeOverlay != nullptr)
        themeOverlay->setStyle (ui_core::themeOverlayStyle());
}

void PluginProcessorEditor::showArtistNameDialog (bool fromSave)
{
    dismissArtistNameDialog();

    // Both callbacks hold a copy of safeThis and do nothing once it has become null.
    auto editor = safeThis;
    artistDialogOverlay = createArtistNameDialogOverlay (
        fromSave,
        [editor] { if (editor != nullptr) editor->dismissArtistNameDialog(); },
        [editor] { if (editor != nullptr) editor->runSaveDialog(); });
    // The overlay covers the window's topmost component, not just this editor.
    artistDialogOverlay->showOver (*this);
}

void PluginProcessorEditor::dismissArtistNameDialog()
{
    // Called from the dialog's own handlers: off screen now, deleted once they have returned.
    disposeLater (std::move (artistDialogOverlay));
}

