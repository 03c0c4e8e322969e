#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The logo's hover menu: "Set Artist Name...", "Customize Colors...", "Check for Updates...".
// Its panel exists only while it shows, as an always-on-top child of the owner, which places it.
// It closes on the first check after the pointer has left both the logo and the panel, and when
// an item is chosen, before the item's action runs.
class LogoMenu
{
public:
    explicit LogoMenu (juce::Component& owner);
    ~LogoMenu();

    // The items' actions, run after the menu has closed.
    std::function<void()> onArtistName, onCustomizeColours, onCheckForUpdates;

    // Where closeIfPointerLeft looks for the pointer, in screen coordinates. Empty means the real
    // mouse; tests without a display supply their own.
    std::function<juce::Point<int>()> pointerScreenPosition;

    // A fresh menu in the current theme's colours; an open one goes first.
    void show();

    // Takes the panel off screen now and frees it once the message loop is idle, since the
    // caller may be one of its own buttons.
    void close();

    void closeIfPointerLeft (const juce::Component& logo);

    juce::Component* getPanel() const noexcept { return panel.get(); }

private:
    juce::Component& owner;
    std::unique_ptr<juce::Component> panel;

    JUCE_DECLARE_NON_COPYABLE (LogoMenu)
};
