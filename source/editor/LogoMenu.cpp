/*
 * Builds the logo's hover menu as a three-button panel, added to the owner as an always-on-top
 * child and styled from the current theme's menu style. A click passes the item's index to the
 * handler set up in show. That handler closes the menu first and then runs onArtistName,
 * onCustomizeColours or onCheckForUpdates. close hands the panel to disposeLater, so it leaves the
 * screen at once but is deleted only after the clicked button's handler returns.
 * closeIfPointerLeft calls close once the pointer is outside both the logo and the panel.
 */
#include "editor/LogoMenu.h"

#include "editor/DeferredDelete.h"
#include "ui_core/StylePresets.h"
#include "ui_core/TextButton.h"

namespace
{
    class MenuPanel : public juce::Component
    {
    public:
        MenuPanel (const ui_core::MenuStyle& menuStyle, std::function<void (int)> onItem)
            : background (menuStyle.backgroundColour), border (menuStyle.borderColour),
              cornerRadius (menuStyle.cornerRadius)
        {
            // Three rows of 28 pixels fill the 84-pixel height exactly.
            setSize (170, 84);

            ui_core::TextButtonStyle buttonStyle;
            buttonStyle.font = menuStyle.font;
            buttonStyle.justification = juce::Justification::centredLeft;
            buttonStyle.uppercase = false;
            buttonStyle.textNormal = menuStyle.textColour;
            buttonStyle.textHover = menuStyle.highlightedTextColour;
            buttonStyle.textPressed = menuStyle.pressedTextColour;
            buttonStyle.textDisabled = menuStyle.disabledTextColour;
            // Items look like plain text until hovered or pressed: they have no visible background
            // or border in their normal state.
            buttonStyle.backgroundNormal = juce::Colours::transparentBlack;
            buttonStyle.backgroundHover = menuStyle.highlightedBackgroundColour;
            buttonStyle.backgroundPressed = menuStyle.pressedBackgroundColour;
            buttonStyle.backgroundToggled = juce::Colours::transparentBlack;
            buttonStyle.borderNormal = buttonStyle.borderHover = buttonStyle.borderPressed = juce::Colours::transparentBlack;
            buttonStyle.backgroundAlphaNormal = 0.0f;
            buttonStyle.backgroundAlphaHover = 1.0f;
            buttonStyle.backgroundAlphaPressed = 1.0f;
            buttonStyle.cornerRadius = 0.0f;
            buttonStyle.insetX = menuStyle.itemInsetX;
            buttonStyle.insetY = menuStyle.itemInsetY;

            const char* names[] = { "logoMenuArtist", "logoMenuTheme", "logoMenuUpdate" };
            const char* texts[] = { "Set Artist Name...", "Customize Colors...", "Check for Updates..." };
            for (int i = 0; i < 3; ++i)
            {
                auto& button = buttons[(size_t) i];
                button = std::make_unique<ui_core::TextButton> (names[i]);
                button->setStyle (buttonStyle);
                button->setText (texts[i]);
                button->setBounds (0, 28 * i, 170, 28);
                // Each button reports its own index: 0, 1 or 2.
                button->onClick = [onItem, i] { onItem (i); };
                addAndMakeVisible (*button);
            }
        }

        void paint (juce::Graphics& g) override
        {
            g.setColour (background);
            g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerRadius);
            g.setColour (border);
            g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (borderWidth * 0.5f), cornerRadius, borderWidth);
        }

        ui_core::TextButton& getButton (int i) { return *buttons[(size_t) i]; }

    private:
        juce::Colour background, border;
        float cornerRadius;
        float borderWidth = 1.0f;
        std::array<std::unique_ptr<ui_core::TextButton>, 3> buttons;
    };
}

LogoMenu::LogoMenu (juce::Component& ownerToUse) : owner (ownerToUse) {}

LogoMenu::~LogoMenu() = default;

void LogoMenu::show()
{
    // Any open menu is removed first, so at most one panel exists.
    close();

    panel = std::make_unique<MenuPanel> (ui_core::themedMenuStyle(),
                                         [this, alive = juce::Component::SafePointer<juce::Component> (&owner)] (int item)
    {
        if (alive == nullptr)
            return;

        // The panel owns the clicked button: it goes first, deleted once this handler returns.
        close();

        // Index 0 runs onArtistName, 1 runs onCustomizeColours, and any other index runs
        // onCheckForUpdates.
        const auto& action = item == 0 ? onArtistName : item == 1 ? onCustomizeColours : onCheckForUpdates;
        if (action != nullptr)
            action();
    });

    panel->setAlwaysOnTop (true);
    // The panel is added without bounds; placing it is left to the owner.
    owner.addAndMakeVisible (*panel);
}

void LogoMenu::close()
{
    disposeLater (std::move (panel));
}

void LogoMenu::closeIfPointerLeft (const juce::Component& logo)
{
    // With no open menu there is nothing to close.
    if (panel == nullptr)
        return;

    const auto pointer = pointerScreenPosition ? pointerScreenPosition() : juce::Desktop::getMousePosition();
    auto inside = [pointer] (const juce::Component& c)
    {
        // Converts the screen point into c's coordinates. The edges are half-open: for a 170-wide
        // panel, x from 0 to 169 counts as inside and 170 does not.
        const auto p = c.getLocalPoint (nullptr, pointer);
        return p.x >= 0 && p.y >= 0 && p.x < c.getWidth() && p.y < c.getHeight();
    };

    if (! inside (logo) && ! inside (*panel))
        close();
}
