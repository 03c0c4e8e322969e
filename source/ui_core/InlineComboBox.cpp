/*
 * Implements a caption-and-value field that keeps its choices in a list and opens a popup menu of
 * them on click. ComboBoxPopupLookAndFeel copies a MenuStyle's colours into the PopupMenu colour
 * ids and supplies its font. InlineComboBox passes its style's menuStyle on to that look and feel
 * and installs it on every menu it builds. A click runs showPopupMenu, which builds the menu and
 * its options and hands them to launchMenu. The chosen item's action later calls itemChosen, which
 * stores the id and then fires onSelectionChange.
 */
#include "ui_core/InlineComboBox.h"

#include "ui_core/WidgetDrawing.h"

namespace ui_core
{
    //==============================================================================================
    ComboBoxPopupLookAndFeel::ComboBoxPopupLookAndFeel() { applyColours(); }

    void ComboBoxPopupLookAndFeel::setStyle (const MenuStyle& newStyle)
    {
        // An unchanged style returns here, so the colours are not set again.
        if (newStyle == style)
            return;

        style = newStyle;
        applyColours();
    }

    void ComboBoxPopupLookAndFeel::applyColours()
    {
        setColour (juce::PopupMenu::backgroundColourId, style.backgroundColour);
        setColour (juce::PopupMenu::textColourId, style.textColour);
        setColour (juce::PopupMenu::highlightedBackgroundColourId, style.highlightedBackgroundColour);
        setColour (juce::PopupMenu::highlightedTextColourId, style.highlightedTextColour);
    }

    juce::Font ComboBoxPopupLookAndFeel::getPopupMenuFont() { return style.font; }

    //==============================================================================================
    InlineComboBox::InlineComboBox (const juce::String& captionText) : caption (captionText)
    {
        setSize (100, 40);
    }

    InlineComboBox::~InlineComboBox() = default;

    void InlineComboBox::setStyle (const InlineComboBoxStyle& newStyle)
    {
        if (newStyle == style)
            return;

        style = newStyle;
        // The popup look and feel gets the new menuStyle here, so the next menu opened uses it.
        popupLookAndFeel.setStyle (style.menuStyle);
        repaint();
    }

    void InlineComboBox::addItem (const juce::String& text, int id, const juce::String& shortText)
    {
        // Ids are not checked for duplicates. With two equal ids, both are ticked in the menu and
        // the first one's text is displayed.
        items.push_back ({ text, shortText, id });
        repaint();
    }

    void InlineComboBox::setSelectedId (int id)
    {
        if (id == selectedId)
            return;

        selectedId = id;
        repaint();
    }

    juce::String InlineComboBox::getDisplayText() const
    {
        // A linear scan where the first match wins. Example: with items ("Left", 1, "L") and
        // ("Right", 2), selectedId 1 gives "L" and selectedId 2 gives "Right". The initial -1,
        // with no item of that id, gives an empty string.
        for (const auto& item : items)
            if (item.id == selectedId)
                return item.shortText.isNotEmpty() ? item.shortText : item.text;
        return {};
    }

    void InlineComboBox::mouseEnter (const juce::MouseEvent&)
    {
        hovered = true;
        repaint();
    }

    void InlineComboBox::mouseExit (const juce::MouseEvent&)
    {
        hovered = false;
        repaint();
    }

    void InlineComboBox::mouseDown (const juce::MouseEvent&)
    {
        if (isEnabled())
            showPopupMenu();
    }

    void InlineComboBox::enablementChanged() { repaint(); }

    //==============================================================================================
    juce::PopupMenu InlineComboBox::createPopupMenu()
    {
        juce::PopupMenu menu;
        menu.setLookAndFeel (&popupLookAndFeel);

        for (const auto& entry : items)
        {
            juce::PopupMenu::Item item (entry.text);
            item.itemID = entry.id;
            item.isTicked = entry.id == selectedId;
            // The action captures a SafePointer and the id by value, so a choice that arrives
            // after the box is deleted does nothing.
            item.action = [safeThis = juce::Component::SafePointer<InlineComboBox> (this), id = entry.id]
            {
                if (safeThis != nullptr)
                    safeThis->itemChosen (id);
            };
            menu.addItem (std::move (item));
        }

        return menu;
    }

    juce::PopupMenu::Options InlineComboBox::createMenuOptions()
    {
        // The menu is placed against the field's screen area and is at least as wide as the field.
        return juce::PopupMenu::Options()
                   .withTargetComponent (this)
                   .withTargetScreenArea (getScreenBounds())
                   .withMinimumWidth (getWidth());
    }

    void InlineComboBox::showPopupMenu()
    {
        launchMenu (createPopupMenu(), createMenuOptions());
    }

    void InlineComboBox::launchMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options)
    {
        menu.showMenuAsync (options);
    }

    void InlineComboBox::itemChosen (int id)
    {
        // setSelectedId returns early for the current id, but the callback below still runs, so
        // picking the same item again still notifies.
        setSelectedId (id);

        if (onSelectionChange != nullptr)
            onSelectionChange (id);
    }

    //==============================================================================================
    void InlineComboBox::paint (juce::Graphics& g)
    {
        const auto enabled = isEnabled();
        // The factor 0.4 dims caption and value while the box is disabled.
        const auto f = enabled ? 1.0f : 0.4f;

        if (hovered && enabled)
        {
            const auto bounds = getLocalBounds().toFloat();
            // Each hover layer is drawn only for a positive alpha, and alphas above 1 are clamped
            // to 1.
            if (style.hoverBackgroundAlpha > 0.0f)
            {
                g.setColour (style.hoverBackground.withAlpha (juce::jmin (1.0f, style.hoverBackgroundAlpha)));
                g.fillRoundedRectangle (bounds, style.cornerRadius);
            }
            if (style.hoverBorderAlpha > 0.0f)
            {
                g.setColour (style.hoverBorder.withAlpha (juce::jmin (1.0f, style.hoverBorderAlpha)));
                // The rectangle shrinks by half the stroke so the stroke stays inside the bounds;
                // with thickness 1 the inset is 0.5.
                g.drawRoundedRectangle (bounds.reduced (style.borderThickness * 0.5f), style.cornerRadius, style.borderThickness);
            }
        }

        drawing::drawCaptionAndValue (g, style, getWidth(), getHeight(), caption, getDisplayText(), f);
    }
}
