#pragma once

#include "ui_core/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ui_core
{
    class ThemeOverlayPanel;
}

// "Customize Colors...": the theme panel over the whole owner. Every edit becomes the current
// theme at once (in memory), OK keeps and saves it, Cancel or a click beside the card restores
// the theme from before the panel opened.
class ColourOverlay
{
public:
    explicit ColourOverlay (juce::Component& owner);
    ~ColourOverlay();

    // After every change of the current theme: the owner restyles its controls (and this panel).
    std::function<void()> onThemeChanged;

    // A fresh panel showing the current theme; an open one goes without a word.
    void show();

    // Takes the panel off screen now and frees it once the message loop is idle, since the
    // caller may be one of its own buttons.
    void close();

    // Gives an open panel the current theme's style.
    void restyle();

    ui_core::ThemeOverlayPanel* getPanel() const noexcept { return panel.get(); }

private:
    void apply (const ui_core::ThemeSettings&);

    juce::Component& owner;
    ui_core::ThemeSettings themeBeforeEdit;
    std::unique_ptr<ui_core::ThemeOverlayPanel> panel;

    JUCE_DECLARE_NON_COPYABLE (ColourOverlay)
};
