// The widget kit's rows: every widget in each of its states.

#include "GallerySheet.h"

#include "processor/ParameterIds.h"
#include "ui_core/Artwork.h"
#include "ui_core/IconButton.h"
#include "ui_core/InlineComboBox.h"
#include "ui_core/MultiLayerLogoButton.h"
#include "ui_core/NumberBox.h"
#include "ui_core/Rotary3DKnob.h"
#include "ui_core/StylePresets.h"
#include "ui_core/TextButton.h"
#include "ui_core/TextEditor.h"
#include "ui_core/TextLabel.h"
#include "ui_core/Theme.h"

using namespace ui_core;

namespace gallery
{
    namespace
    {
        // The open popup of a combo box, drawn with the combo's own look-and-feel as the menu would.
        class MenuPreview : public juce::Component
        {
        public:
            // Sizes the preview from the combo's popup look-and-feel. The width starts at the
            // combo's width and grows to the widest item, and the height is the sum of the item
            // heights plus 8, which leaves the 4-pixel top and bottom inset that paint removes.
            // itemHeight ends as the last item's height, and paint uses it for every row. With no
            // texts the size is the combo width by 8, and itemHeight keeps its default of 24.
            MenuPreview (InlineComboBox& comboToShow, juce::StringArray itemTexts, int tickedIndex, int highlightedIndex)
                : combo (comboToShow), texts (std::move (itemTexts)), ticked (tickedIndex), highlighted (highlightedIndex)
            {
                auto& lf = combo.getPopupLookAndFeel();
                int width = combo.getWidth(), height = 0;
                for (auto& text : texts)
                {
                    int w = 0, h = 0;
                    // The arguments are: not a separator, and a standard item height of -1, so the
                    // look-and-feel picks the height. The ideal width and height come back in w
                    // and h.
                    lf.getIdealPopupMenuItemSize (text, false, -1, w, h);
                    width = juce::jmax (width, w);
                    itemHeight = h;
                    height += h;
                }
                setSize (width, height + 8);
            }

            // Fills the whole component with the menu background, then removes itemHeight-tall
            // rows from the top of the inset area. Each row is drawn as active, with no submenu,
            // shortcut, icon or colour override, and only the flags for the highlighted and ticked
            // indices vary.
            void paint (juce::Graphics& g) override
            {
                auto& lf = combo.getPopupLookAndFeel();
                lf.drawPopupMenuBackground (g, getWidth(), getHeight());
                auto area = getLocalBounds().reduced (0, 4);
                for (int i = 0; i < texts.size(); ++i)
                    lf.drawPopupMenuItem (g, area.removeFromTop (itemHeight), false, true, i == highlighted, i == ticked,
                                          false, texts[i], {}, nullptr, nullptr);
            }

        private:
            InlineComboBox& combo;
            juce::StringArray texts;
            // ticked and highlighted are zero-based item indices, so an index outside 0..size-1
            // marks no row.
            int ticked, highlighted, itemHeight = 24;
        };

        // Each check is separate and only matches its exact string. "normal", or any other string,
        // leaves the button as constructed.
        void applyButtonState (juce::Button& button, const juce::String& state)
        {
            if (state == "hover")    button.setState (juce::Button::buttonOver);
            if (state == "pressed")  button.setState (juce::Button::buttonDown);
            if (state == "disabled") button.setEnabled (false);
            if (state == "toggled")  button.setToggleState (true, juce::dontSendNotification);
        }

        // Builds one row per entry in iconRows and puts five buttons in each row, one per state.
        // Play and Freeze share transportButtonStyle, while Save uses saveButtonStyle.
        void buildTransportRows (GallerySheet& sheet)
        {
            struct IconRow { const char* name; juce::String svg; IconButtonStyle style; };
            const IconRow iconRows[] = { { "Play button", artwork::playIcon(), transportButtonStyle() },
                                         { "Freeze button", artwork::pauseIcon(), transportButtonStyle() },
                                         { "Save button", artwork::saveIcon(), saveButtonStyle() } };

            for (auto& iconRow : iconRows)
            {
                auto& row = sheet.addRow (iconRow.name);
                for (auto* state : { "normal", "hover", "pressed", "disabled", "toggled" })
                {
                    // The sheet takes the unique_ptr and hands back a reference, which the rest of
                    // the loop configures and passes to the row.
                    auto& button = sheet.own (std::make_unique<IconButton> (iconRow.name));
                    // Every transport button is a fixed 43 x 43.
                    button.setSize (43, 43);
                    button.setStyle (iconRow.style);
                    button.setIcon (iconRow.svg);
                    applyButtonState (button, state);
                    row.add (state, button);
                }
            }
        }

        // Adds a "Logo" row with a 68 x 68 button in the normal and hover states, then a 136 x 136
        // button in the hover state with its logo drawn at 128.
        void buildLogoRow (GallerySheet& sheet)
        {
            auto& row = sheet.addRow ("Logo");
            for (auto* state : { "normal", "hover" })
            {
                auto& logo = sheet.own (std::make_unique<MultiLayerLogoButton> ("logo"));
                logo.setSize (68, 68);
                // Slot indices run 0..numLogoLayers-1, while logoLayer is numbered from 1, so slot
                // i takes logoLayer(i + 1).
                for (int i = 0; i < artwork::numLogoLayers; ++i)
                    logo.setLayerSvg (i, artwork::logoLayer (i + 1));
                logo.rebuildLayers();
                logo.setStyle (logoStyle());
                applyButtonState (logo, state);
                row.add (state, logo);
            }

            // Larger, to judge the artwork itself.
            auto& big = sheet.own (std::make_unique<MultiLayerLogoButton> ("logo"));
            big.setSize (136, 136);
            for (int i = 0; i < artwork::numLogoLayers; ++i)
                big.setLayerSvg (i, artwork::logoLayer (i + 1));
            auto style = logoStyle();
            // Overrides only the drawn logo size, and leaves 4 pixels of margin on each side
            // inside the 136 box.
            style.logoSize = 128;
            big.setStyle (style);
            big.rebuildLayers();
            // Sets buttonOver directly, which is the same call applyButtonState makes for "hover".
            big.setState (juce::Button::buttonOver);
            row.add ("hover, 2x", big);
        }

        void buildTextButtonRow (GallerySheet& sheet)
        {
            auto& row = sheet.addRow ("Dialog button");
            for (auto* state : { "normal", "hover", "pressed", "disabled", "toggled" })
            {
                auto& button = sheet.own (std::make_unique<ui_core::TextButton> ("dialogButton"));
                button.setSize (104, 40);
                button.setStyle (dialogButtonStyle());
                // state is a const char*, so it is wrapped in juce::String to compare the text
                // rather than the pointer. Only the "toggled" button reads "Don't Ask", and all
                // the others read "Save".
                button.setText (juce::String (state) == "toggled" ? "Don't Ask" : "Save");
                applyButtonState (button, state);
                row.add (state, button);
            }
        }

        // Every label starts from a copy of base, which uses the body font, neutral tone 8 for
        // enabled text, neutral tone 4 for disabled text, and left alignment with an 8-pixel
        // inset. Each case changes only the enabled flag, the upper-case font or the background.
        void buildLabelRow (GallerySheet& sheet)
        {
            auto& row = sheet.addRow ("Text label");
            TextLabelStyle base;
            base.font = makeStyledFont (bodyText).font;
            base.textColour = neutralTone (8);
            base.disabledTextColour = neutralTone (4);
            base.justification = juce::Justification::centredLeft;
            base.insetX = 8;

            struct LabelCase { const char* state; const char* text; bool enabled; bool upper; bool background; };
            const LabelCase cases[] = {
                { "normal", "Artist name", true, false, false },
                { "disabled", "Artist name", false, false, false },
                { "upper case", "Sidechain", true, true, false },
                { "background", "Grid Strength", true, false, true },
                { "too long", "Sample delay amount - latency compensation", true, false, false },
            };

            for (auto& c : cases)
            {
                auto& label = sheet.own (std::make_unique<TextLabel> (c.text));
                label.setSize (150, 30);
                auto style = base;
                style.uppercase = c.upper;
                if (c.upper)
                    style.font = interFont (1, 12.0f).withExtraKerningFactor (0.1f);
                if (c.background)
                    style.backgroundColour = neutralTone (0).withAlpha (0.6f);
                label.setStyle (style);
                label.setEnabled (c.enabled);
                row.add (c.state, label);
            }
        }

        // Adds five fields, each 170 x 36, that differ only in text, read-only style, enabled flag
        // and whether everything is selected. The "empty" case has no text, so it shows the "Your
        // name" placeholder in neutral tone 4.
        void buildTextEditorRow (GallerySheet& sheet)
        {
            auto& row = sheet.addRow ("Text field");
            struct FieldCase { const char* state; const char* text; bool enabled; bool readOnly; bool selectAll; };
            const FieldCase cases[] = {
                { "empty", "", true, false, false },
                { "normal", "Ada Lovelace", true, false, false },
                { "selection", "Ada Lovelace", true, false, true },
                { "read-only", "Veltrane", true, true, false },
                { "disabled", "Ada Lovelace", false, false, false },
            };

            for (auto& c : cases)
            {
                auto& field = sheet.own (std::make_unique<ui_core::TextEditor> ("artistName"));
                field.setSize (170, 36);
                auto style = dialogTextFieldStyle();
                style.readOnly = c.readOnly;
                field.setStyle (style);
                field.setTextToShowWhenEmpty ("Your name", neutralTone (4));
                field.setText (c.text, false);
                field.setEnabled (c.enabled);
                // Runs after setText, so the selection covers the text just set.
                if (c.selectAll)
                    field.selectAll();
                row.add (c.state, field);
            }
        }

        // Sets the range to -24..24 in steps of 0.1 before the value, so the value is checked
        // against that range. The value is set with dontSendNotification, so building the knob
        // triggers no listener.
        Rotary3DKnob& makeKnob (GallerySheet& sheet, double value)
        {
            auto& knob = sheet.own (std::make_unique<Rotary3DKnob>());
            knob.setSize (64, 64);
            knob.setRange (-24.0, 24.0, 0.1);
            knob.setValue (value, juce::dontSendNotification);
            knob.setStyle (themedKnobStyle());
            knob.textEntry.style = themedTextEntryStyle();
            return knob;
        }

        void buildKnobRow (GallerySheet& sheet)
        {
            auto& row = sheet.addRow ("Knob");
            row.add ("minimum", makeKnob (sheet, -24.0));
            row.add ("normal", makeKnob (sheet, -6.0));

            // "hover" and "dragging" both start with hover(). The dragging knob then also gets a
            // left-button press at its centre, with no drag after it.
            auto& hovered = makeKnob (sheet, 3.0);
            hover (hovered);
            row.add ("hover", hovered);

            auto& dragged = makeKnob (sheet, 9.5);
            hover (dragged);
            const auto centre = dragged.getLocalBounds().getCentre().toFloat();
            dragged.mouseDown (syntheticEvent (dragged, centre, centre, juce::ModifierKeys::leftButtonModifier));
            row.add ("dragging", dragged);

            row.add ("maximum", makeKnob (sheet, 24.0));

            auto& disabled = makeKnob (sheet, 6.0);
            disabled.setEnabled (false);
            row.add ("disabled", disabled);

            auto& editing = makeKnob (sheet, -3.5);
            // Builds the "editing" case by calling tryStart on the knob's textEntry.
            editing.textEntry.tryStart();
            row.add ("editing", editing);

            auto& small = makeKnob (sheet, 12.0);
            // Shrinks this one knob from the 64 x 64 set in makeKnob to 40 x 40.
            small.setSize (40, 40);
            row.add ("small", small);
        }

        // All boxes share the range 0..512, with the step chosen per box. The range is set before
        // the value for the same reason as in makeKnob.
        NumberBox& makeNumberBox (GallerySheet& sheet, const juce::String& caption, double value, double step)
        {
            auto& box = sheet.own (std::make_unique<NumberBox> (caption));
            box.setRange (0.0, 512.0, step);
            box.setValue (value, juce::dontSendNotification);
            box.setStyle (themedNumberBoxStyle());
            box.setSize (64, 50);
            return box;
        }

        void buildNumberBoxRow (GallerySheet& sheet)
        {
            auto& row = sheet.addRow ("Number box");
            row.add ("normal", makeNumberBox (sheet, "X Lag", 12.5, 0.01));

            auto& hovered = makeNumberBox (sheet, "X Lag", 12.5, 0.01);
            hover (hovered);
            row.add ("hover", hovered);

            auto& dragged = makeNumberBox (sheet, "Y Lag", 40.0, 0.01);
            hover (dragged);
            const auto down = dragged.getLocalBounds().getCentre().toFloat();
            dragged.mouseDown (syntheticEvent (dragged, down, down, juce::ModifierKeys::leftButtonModifier));
            // A drag event 20 px above the press point, with the press point passed as the event's
            // down position, following the mouseDown at the centre.
            dragged.mouseDrag (syntheticEvent (dragged, down.translated (0, -20), down, juce::ModifierKeys::leftButtonModifier, true));
            row.add ("dragging", dragged);

            auto& editing = makeNumberBox (sheet, "Y Lag", 3.25, 0.01);
            editing.startTextEditing();
            row.add ("editing", editing);

            auto& disabled = makeNumberBox (sheet, "X Lag", 0.0, 0.01);
            disabled.setEnabled (false);
            row.add ("disabled", disabled);

            // Shows a small fractional value, 0.05, with a 0.01 step.
            row.add ("fraction", makeNumberBox (sheet, "X Lag", 0.05, 0.01));

            // The integer case uses a step of 1 and the " smp" suffix on a copy of the themed
            // style, in a box 84 wide instead of 64.
            auto& whole = makeNumberBox (sheet, "Delay", 128.0, 1.0);
            auto style = themedNumberBoxStyle();
            style.suffix = " smp";
            whole.setStyle (style);
            whole.setSize (84, 50);
            row.add ("integer, suffix", whole);
        }

        // Item ids start at 1, so texts[i] gets id i + 1. With selectedId 2, for example, the
        // second label is shown. A selectedId of -1 matches no item, which gives the "no
        // selection" case.
        InlineComboBox& makeCombo (GallerySheet& sheet, const juce::String& caption, const juce::StringArray& texts,
                                   int selectedId)
        {
            auto& combo = sheet.own (std::make_unique<InlineComboBox> (caption));
            for (int i = 0; i < texts.size(); ++i)
                combo.addItem (texts[i], i + 1);
            combo.setStyle (themedComboStyle());
            combo.setSelectedId (selectedId);
            combo.setSize (58, 50);
            return combo;
        }

        void buildComboRow (GallerySheet& sheet)
        {
            auto& row = sheet.addRow ("Combo box");
            using namespace ParameterChoices;
            // sizes is built once and used by the hover combo, the open combo and the menu
            // preview.
            const auto sizes = labels (captureLengths);
            const auto modes = labels (visualizationModes);

            row.add ("normal", makeCombo (sheet, "Algo", labels (captureAlgorithms), 2));

            auto& hovered = makeCombo (sheet, "Size", sizes, 4);
            hover (hovered);
            row.add ("hover", hovered);

            auto& disabled = makeCombo (sheet, "Size", labels (timeWindows), 1);
            disabled.setEnabled (false);
            row.add ("disabled", disabled);

            row.add ("no selection", makeCombo (sheet, "Mode", modes, -1));

            // The open combo selects id 2, which is index 1. The preview below therefore ticks
            // index 1 to match, and highlights index 2, the item after it.
            auto& open = makeCombo (sheet, "Size", sizes, 2);
            hover (open);
            row.add ("menu open", open);

            auto& menu = sheet.own (std::make_unique<MenuPreview> (open, sizes, 1, 2));
            // An empty caption, so the preview sits beside the "menu open" combo as its popup.
            row.add ("", menu);
        }
    }

    // Calls each builder in turn on the same sheet, so the rows are added through sheet.addRow in
    // this order.
    void buildWidgetRows (GallerySheet& sheet)
    {
        buildTransportRows (sheet);
        buildLogoRow (sheet);
        buildTextButtonRow (sheet);
        buildLabelRow (sheet);
        buildTextEditorRow (sheet);
        buildKnobRow (sheet);
        buildNumberBoxRow (sheet);
        buildComboRow (sheet);
    }
}
