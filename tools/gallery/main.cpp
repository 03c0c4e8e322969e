// Widget gallery: renders every widget of the kit in each of its states, once with the default
// theme and once with a contrasting one, into a single PNG. Needs no display.
//
//   tarnwell-gallery [output.png] [--scale N]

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

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

using namespace ui_core;

namespace
{
    juce::MouseEvent syntheticEvent (juce::Component& target, juce::Point<float> position, juce::Point<float> downAt,
                                     juce::ModifierKeys mods = {}, bool dragged = false)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, now, downAt, now, 1, dragged);
    }

    void hover (juce::Component& c)
    {
        const auto centre = c.getLocalBounds().getCentre().toFloat();
        c.mouseEnter (syntheticEvent (c, centre, centre));
    }

    // The open popup of a combo box, drawn with the combo's own look-and-feel as the menu would.
    class MenuPreview : public juce::Component
    {
    public:
        MenuPreview (InlineComboBox& comboToShow, juce::StringArray itemTexts, int tickedIndex, int highlightedIndex)
            : combo (comboToShow), texts (std::move (itemTexts)), ticked (tickedIndex), highlighted (highlightedIndex)
        {
            auto& lf = combo.getPopupLookAndFeel();
            int width = combo.getWidth(), height = 0;
            for (auto& text : texts)
            {
                int w = 0, h = 0;
                lf.getIdealPopupMenuItemSize (text, false, -1, w, h);
                width = juce::jmax (width, w);
                itemHeight = h;
                height += h;
            }
            setSize (width, height + 8);
        }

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
        int ticked, highlighted, itemHeight = 24;
    };

    // One theme's sheet: rows of widgets, each cell captioned with the state it shows.
    class GallerySheet : public juce::Component
    {
    public:
        explicit GallerySheet (const juce::String& sheetTitle) : title (sheetTitle)
        {
            buildTransportRows();
            buildLogoRow();
            buildTextButtonRow();
            buildLabelRow();
            buildTextEditorRow();
            buildKnobRow();
            buildNumberBoxRow();
            buildComboRow();
            layout();
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (neutralTone (1));

            g.setColour (neutralTone (9));
            g.setFont (makeStyledFont (titleText).font.withHeight (22.0f));
            g.drawText (title, margin, 14, getWidth() - 2 * margin, 30, juce::Justification::centredLeft);

            const auto captionFont = makeStyledFont (captionText).font;
            const auto rowFont = interFont (2, 12.0f).withExtraKerningFactor (0.08f);

            for (auto& row : rows)
            {
                // Row band in the strip colour, as the controls sit in the plug-in.
                g.setColour (neutralTone (2));
                g.fillRoundedRectangle (row.band.toFloat(), 8.0f);
                g.setColour (neutralTone (4).withAlpha (0.3f));
                g.drawRoundedRectangle (row.band.toFloat().reduced (0.5f), 8.0f, 1.0f);

                g.setColour (neutralTone (6));
                g.setFont (rowFont);
                g.drawText (row.name.toUpperCase(), row.band.withWidth (rowTitleWidth).reduced (14, 0),
                            juce::Justification::centredLeft);

                g.setFont (captionFont);
                g.setColour (neutralTone (5));
                for (auto& cell : row.cells)
                    g.drawText (cell.state, cell.captionArea, juce::Justification::centredTop);
            }
        }

    private:
        struct Cell
        {
            juce::String state;
            juce::Component* component;
            juce::Rectangle<int> captionArea;
        };

        struct Row
        {
            juce::String name;
            std::vector<Cell> cells;
            juce::Rectangle<int> band;
        };

        template <typename ComponentType>
        ComponentType& own (std::unique_ptr<ComponentType> component)
        {
            auto& ref = *component;
            addAndMakeVisible (ref);
            owned.push_back (std::move (component));
            return ref;
        }

        Row& addRow (const juce::String& name)
        {
            rows.push_back ({ name, {}, {} });
            return rows.back();
        }

        //==========================================================================================
        void buildTransportRows()
        {
            struct IconRow { const char* name; juce::String svg; IconButtonStyle style; };
            const IconRow iconRows[] = { { "Play button", artwork::playIcon(), transportButtonStyle() },
                                         { "Freeze button", artwork::pauseIcon(), transportButtonStyle() },
                                         { "Save button", artwork::saveIcon(), saveButtonStyle() } };

            for (auto& iconRow : iconRows)
            {
                auto& row = addRow (iconRow.name);
                for (auto* state : { "normal", "hover", "pressed", "disabled", "toggled" })
                {
                    auto& button = own (std::make_unique<IconButton> (iconRow.name));
                    button.setSize (43, 43);
                    button.setStyle (iconRow.style);
                    button.setIcon (iconRow.svg);
                    applyButtonState (button, state);
                    row.cells.push_back ({ state, &button, {} });
                }
            }
        }

        void applyButtonState (juce::Button& button, const juce::String& state)
        {
            if (state == "hover")    button.setState (juce::Button::buttonOver);
            if (state == "pressed")  button.setState (juce::Button::buttonDown);
            if (state == "disabled") button.setEnabled (false);
            if (state == "toggled")  button.setToggleState (true, juce::dontSendNotification);
        }

        void buildLogoRow()
        {
            auto& row = addRow ("Logo");
            for (auto* state : { "normal", "hover" })
            {
                auto& logo = own (std::make_unique<MultiLayerLogoButton> ("logo"));
                logo.setSize (68, 68);
                for (int i = 0; i < artwork::numLogoLayers; ++i)
                    logo.setLayerSvg (i, artwork::logoLayer (i + 1));
                logo.rebuildLayers();
                logo.setStyle (logoStyle());
                applyButtonState (logo, state);
                row.cells.push_back ({ state, &logo, {} });
            }

            // Larger, to judge the artwork itself.
            auto& big = own (std::make_unique<MultiLayerLogoButton> ("logo"));
            big.setSize (136, 136);
            for (int i = 0; i < artwork::numLogoLayers; ++i)
                big.setLayerSvg (i, artwork::logoLayer (i + 1));
            auto style = logoStyle();
            style.logoSize = 128;
            big.setStyle (style);
            big.rebuildLayers();
            big.setState (juce::Button::buttonOver);
            row.cells.push_back ({ "hover, 2x", &big, {} });
        }

        void buildTextButtonRow()
        {
            auto& row = addRow ("Dialog button");
            for (auto* state : { "normal", "hover", "pressed", "disabled", "toggled" })
            {
                auto& button = own (std::make_unique<ui_core::TextButton> ("dialogButton"));
                button.setSize (104, 40);
                button.setStyle (dialogButtonStyle());
                button.setText (juce::String (state) == "toggled" ? "Don't Ask" : "Save");
                applyButtonState (button, state);
                row.cells.push_back ({ state, &button, {} });
            }
        }

        void buildLabelRow()
        {
            auto& row = addRow ("Text label");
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
                auto& label = own (std::make_unique<TextLabel> (c.text));
                label.setSize (150, 30);
                auto style = base;
                style.uppercase = c.upper;
                if (c.upper)
                    style.font = interFont (1, 12.0f).withExtraKerningFactor (0.1f);
                if (c.background)
                    style.backgroundColour = neutralTone (0).withAlpha (0.6f);
                label.setStyle (style);
                label.setEnabled (c.enabled);
                row.cells.push_back ({ c.state, &label, {} });
            }
        }

        void buildTextEditorRow()
        {
            auto& row = addRow ("Text field");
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
                auto& field = own (std::make_unique<ui_core::TextEditor> ("artistName"));
                field.setSize (170, 36);
                auto style = dialogTextFieldStyle();
                style.readOnly = c.readOnly;
                field.setStyle (style);
                field.setTextToShowWhenEmpty ("Your name", neutralTone (4));
                field.setText (c.text, false);
                field.setEnabled (c.enabled);
                if (c.selectAll)
                    field.selectAll();
                row.cells.push_back ({ c.state, &field, {} });
            }
        }

        Rotary3DKnob& makeKnob (double value)
        {
            auto& knob = own (std::make_unique<Rotary3DKnob>());
            knob.setSize (64, 64);
            knob.setRange (-24.0, 24.0, 0.1);
            knob.setValue (value, juce::dontSendNotification);
            knob.setStyle (themedKnobStyle());
            knob.textEntry.style = themedTextEntryStyle();
            return knob;
        }

        void buildKnobRow()
        {
            auto& row = addRow ("Knob");
            row.cells.push_back ({ "minimum", &makeKnob (-24.0), {} });
            row.cells.push_back ({ "normal", &makeKnob (-6.0), {} });

            auto& hovered = makeKnob (3.0);
            hover (hovered);
            row.cells.push_back ({ "hover", &hovered, {} });

            auto& dragged = makeKnob (9.5);
            hover (dragged);
            const auto centre = dragged.getLocalBounds().getCentre().toFloat();
            dragged.mouseDown (syntheticEvent (dragged, centre, centre, juce::ModifierKeys::leftButtonModifier));
            row.cells.push_back ({ "dragging", &dragged, {} });

            row.cells.push_back ({ "maximum", &makeKnob (24.0), {} });

            auto& disabled = makeKnob (6.0);
            disabled.setEnabled (false);
            row.cells.push_back ({ "disabled", &disabled, {} });

            auto& editing = makeKnob (-3.5);
            editing.textEntry.tryStart();
            row.cells.push_back ({ "editing", &editing, {} });

            auto& small = makeKnob (12.0);
            small.setSize (40, 40);
            row.cells.push_back ({ "small", &small, {} });
        }

        NumberBox& makeNumberBox (const juce::String& caption, double value, double step)
        {
            auto& box = own (std::make_unique<NumberBox> (caption));
            box.setRange (0.0, 512.0, step);
            box.setValue (value, juce::dontSendNotification);
            box.setStyle (themedNumberBoxStyle());
            box.setSize (64, 50);
            return box;
        }

        void buildNumberBoxRow()
        {
            auto& row = addRow ("Number box");
            row.cells.push_back ({ "normal", &makeNumberBox ("X Lag", 12.5, 0.01), {} });

            auto& hovered = makeNumberBox ("X Lag", 12.5, 0.01);
            hover (hovered);
            row.cells.push_back ({ "hover", &hovered, {} });

            auto& dragged = makeNumberBox ("Y Lag", 40.0, 0.01);
            hover (dragged);
            const auto down = dragged.getLocalBounds().getCentre().toFloat();
            dragged.mouseDown (syntheticEvent (dragged, down, down, juce::ModifierKeys::leftButtonModifier));
            dragged.mouseDrag (syntheticEvent (dragged, down.translated (0, -20), down, juce::ModifierKeys::leftButtonModifier, true));
            row.cells.push_back ({ "dragging", &dragged, {} });

            auto& editing = makeNumberBox ("Y Lag", 3.25, 0.01);
            editing.startTextEditing();
            row.cells.push_back ({ "editing", &editing, {} });

            auto& disabled = makeNumberBox ("X Lag", 0.0, 0.01);
            disabled.setEnabled (false);
            row.cells.push_back ({ "disabled", &disabled, {} });

            row.cells.push_back ({ "fraction", &makeNumberBox ("X Lag", 0.05, 0.01), {} });

            auto& whole = makeNumberBox ("Delay", 128.0, 1.0);
            auto style = themedNumberBoxStyle();
            style.suffix = " smp";
            whole.setStyle (style);
            whole.setSize (84, 50);
            row.cells.push_back ({ "integer, suffix", &whole, {} });
        }

        InlineComboBox& makeCombo (const juce::String& caption, const juce::StringArray& texts, int selectedId)
        {
            auto& combo = own (std::make_unique<InlineComboBox> (caption));
            for (int i = 0; i < texts.size(); ++i)
                combo.addItem (texts[i], i + 1);
            combo.setStyle (themedComboStyle());
            combo.setSelectedId (selectedId);
            combo.setSize (58, 50);
            return combo;
        }

        void buildComboRow()
        {
            auto& row = addRow ("Combo box");
            const juce::StringArray sizes { "16k", "32k", "64k", "128k" };
            const juce::StringArray modes { "tfunc", "time" };

            row.cells.push_back ({ "normal", &makeCombo ("Algo", { "ODR", "Mean" }, 2), {} });

            auto& hovered = makeCombo ("Size", sizes, 4);
            hover (hovered);
            row.cells.push_back ({ "hover", &hovered, {} });

            auto& disabled = makeCombo ("Size", { "500", "1k", "2k", "4k", "8k" }, 1);
            disabled.setEnabled (false);
            row.cells.push_back ({ "disabled", &disabled, {} });

            row.cells.push_back ({ "no selection", &makeCombo ("Mode", modes, -1), {} });

            auto& open = makeCombo ("Size", sizes, 2);
            hover (open);
            row.cells.push_back ({ "menu open", &open, {} });

            auto& menu = own (std::make_unique<MenuPreview> (open, sizes, 1, 2));
            row.cells.push_back ({ "", &menu, {} });
        }

        //==========================================================================================
        void layout()
        {
            const int cellGap = 22, captionHeight = 18, rowPadding = 14, rowGap = 10;
            int y = 60, width = 0;

            for (auto& row : rows)
            {
                int rowHeight = 0;
                for (auto& cell : row.cells)
                    rowHeight = juce::jmax (rowHeight, cell.component->getHeight());
                rowHeight += 2 * rowPadding + captionHeight;

                int x = margin + rowTitleWidth;
                for (auto& cell : row.cells)
                {
                    auto* c = cell.component;
                    const auto captionWidth = juce::jmax (c->getWidth(), 90);
                    const auto cellTop = y + rowPadding;
                    const auto componentArea = juce::Rectangle<int> (x, cellTop, captionWidth, rowHeight - 2 * rowPadding - captionHeight);
                    c->setTopLeftPosition (componentArea.getCentreX() - c->getWidth() / 2,
                                           componentArea.getCentreY() - c->getHeight() / 2);
                    cell.captionArea = { x - 6, componentArea.getBottom() + 4, captionWidth + 12, captionHeight };
                    x += captionWidth + cellGap;
                }

                row.band = { margin, y, x - margin, rowHeight };
                width = juce::jmax (width, x + margin);
                y += rowHeight + rowGap;
            }

            for (auto& row : rows)
                row.band.setWidth (width - 2 * margin);

            setSize (width, y + margin - rowGap);
        }

        static constexpr int margin = 24;
        static constexpr int rowTitleWidth = 150;

        juce::String title;
        std::vector<std::unique_ptr<juce::Component>> owned;
        std::vector<Row> rows;
    };

    juce::Image renderSheet (const juce::String& title, float scale)
    {
        GallerySheet sheet (title);
        sheet.setVisible (true);
        return sheet.createComponentSnapshot (sheet.getLocalBounds(), true, scale);
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::String outputPath = "widget-gallery.png";
    float scale = 1.0f;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--scale" && i + 1 < argc)
            scale = juce::jlimit (0.5f, 4.0f, juce::String (argv[++i]).getFloatValue());
        else if (arg == "--help" || arg == "-h")
        {
            std::cout << "usage: tarnwell-gallery [output.png] [--scale N]\n"
                         "Renders every widget of the kit in each state, with the default theme and a second theme.\n";
            return 0;
        }
        else
            outputPath = arg;
    }

    setThemeSettings (ThemeSettings {});
    const auto defaultSheet = renderSheet ("Default theme", scale);

    // A contrasting theme: cool primary, magenta secondary, other saturations, no glow.
    setThemeSettings (0.56f, 0.86f, 0.7f, 1.4f, false, 0.0f);
    const auto secondSheet = renderSheet ("Second theme  (hues 0.56 / 0.86, saturation 0.7 / 1.4, glow off)", scale);

    juce::Image output (juce::Image::RGB, juce::jmax (defaultSheet.getWidth(), secondSheet.getWidth()),
                        defaultSheet.getHeight() + secondSheet.getHeight(), true);
    {
        juce::Graphics g (output);
        g.fillAll (juce::Colours::black);
        g.drawImageAt (defaultSheet, 0, 0);
        g.drawImageAt (secondSheet, 0, defaultSheet.getHeight());
    }

    juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (outputPath);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (output, stream))
    {
        std::cerr << "could not write " << file.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "wrote " << file.getFullPathName() << " (" << output.getWidth() << " x " << output.getHeight() << ")\n";
    return 0;
}
