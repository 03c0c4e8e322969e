#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace ui_core
{
    // Colours and metrics of a popup menu. The combo popup uses the font and four colours; the
    // rest serve the logo menu.
    struct MenuStyle
    {
        juce::Font font;
        juce::Colour backgroundColour { juce::Colours::darkgrey };
        juce::Colour borderColour { juce::Colours::grey };
        juce::Colour textColour { juce::Colours::white };
        juce::Colour highlightedTextColour { juce::Colours::white };
        juce::Colour pressedTextColour { juce::Colours::white };
        juce::Colour disabledTextColour { juce::Colours::grey };
        juce::Colour separatorColour { juce::Colours::black.withAlpha ((juce::uint8) 64) };
        juce::Colour highlightedBackgroundColour { juce::Colours::grey.withAlpha ((juce::uint8) 76) };
        juce::Colour pressedBackgroundColour { juce::Colours::grey.withAlpha ((juce::uint8) 128) };
        juce::Colour outlineColour { juce::Colours::grey };
        float cornerRadius = 6.0f;
        int itemInsetX = 12;
        int itemInsetY = 6;
        int separatorThickness = 1;

        bool operator== (const MenuStyle&) const noexcept = default;
    };

    // Gives a popup menu the theme's font and colours; the rest is LookAndFeel_V4's.
    class ComboBoxPopupLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        ComboBoxPopupLookAndFeel();

        void setStyle (const MenuStyle& newStyle);
        const MenuStyle& getStyle() const noexcept { return style; }

        juce::Font getPopupMenuFont() override;

    private:
        void applyColours();

        MenuStyle style;
    };

    struct InlineComboBoxStyle
    {
        juce::Font valueFont;
        juce::Font captionFont;
        int justification = juce::Justification::centred;
        juce::Colour captionColour { juce::Colours::grey };
        juce::Colour valueColour { juce::Colours::white };
        int captionGap = 2;
        juce::Colour hoverBackground { juce::Colours::transparentBlack };
        float hoverBackgroundAlpha = 0.05f;
        juce::Colour hoverBorder { juce::Colours::lightgrey };
        float hoverBorderAlpha = 0.8f;
        float borderThickness = 1.0f;
        float cornerRadius = 4.0f;
        int insetX = 6;
        int insetY = 6;
        MenuStyle menuStyle;

        bool operator== (const InlineComboBoxStyle&) const noexcept = default;
    };

    // A borderless choice field: an upper-case caption above the current choice; a click opens a
    // menu of all choices below it.
    class InlineComboBox : public juce::Component,
                           public juce::SettableTooltipClient
    {
    public:
        explicit InlineComboBox (const juce::String& caption);
        ~InlineComboBox() override;

        // Called after the user picks an item (also the current one again), with its id.
        std::function<void (int)> onSelectionChange;

        void setStyle (const InlineComboBoxStyle& newStyle);
        const InlineComboBoxStyle& getStyle() const noexcept { return style; }

        // The field shows shortText when given, else text; the menu always shows text.
        void addItem (const juce::String& text, int id, const juce::String& shortText = {});

        // Never calls onSelectionChange.
        void setSelectedId (int id);
        int getSelectedId() const noexcept { return selectedId; }

        const juce::String& getCaption() const noexcept { return caption; }
        int getNumItems() const noexcept { return (int) items.size(); }

        // The text the field shows for the current selection (empty when nothing matches).
        juce::String getDisplayText() const;

        ComboBoxPopupLookAndFeel& getPopupLookAndFeel() noexcept { return popupLookAndFeel; }

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void enablementChanged() override;
        void paint (juce::Graphics&) override;

    protected:
        // Builds the menu and its options, then hands them to launchMenu.
        void showPopupMenu();

        // The menu of all items, the current one ticked, each item's action bound to its id.
        juce::PopupMenu createPopupMenu();
        juce::PopupMenu::Options createMenuOptions();

        // Shows the menu asynchronously; a seam for tests that cannot open windows.
        virtual void launchMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options);

        // What picking an item does.
        void itemChosen (int id);

    private:
        struct Item
        {
            juce::String text;
            juce::String shortText;
            int id;
        };

        InlineComboBoxStyle style;
        ComboBoxPopupLookAndFeel popupLookAndFeel;
        juce::String caption;
        std::vector<Item> items;
        int selectedId = -1;
        bool hovered = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InlineComboBox)
    };
}
