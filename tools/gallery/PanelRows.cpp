// The panels: the bottom strip, the display tabs and their pop-up control panels, the tooltip
// line, the frozen view's status line with its details, and the sidechain warning, all with
// the editor's presets.

#include "GallerySheet.h"

#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"
#include "ui_core/Artwork.h"
#include "ui_core/IconButton.h"
#include "ui_core/InlineComboBox.h"
#include "ui_core/NumberBox.h"
#include "ui_core/ScaleDisplay.h"
#include "ui_core/SmoothingDisplay.h"
#include "ui_core/StatusLine.h"
#include "ui_core/StylePresets.h"
#include "ui_core/TextLabel.h"
#include "ui_core/Theme.h"
#include "ui_core/TooltipDisplayPanel.h"
#include "ui_core/WarningOverlayPanel.h"
#include "ui_panels/HorizontalStrip.h"
#include "ui_panels/PanelStylePresets.h"
#include "ui_panels/ScaleControlsPanel.h"
#include "ui_panels/SmoothingControlsPanel.h"
#include "ui_panels/StatusDetailsPanel.h"

using namespace ui_core;

namespace gallery
{
    namespace
    {
        // Editor texts and sizes.
        constexpr int tabHeight = 50, scaleTabWidth = 122, smoothingTabWidth = 72, panelHeight = 100;
        // Sizes of the tooltip line as the editor lays it out.
        constexpr int tooltipLineWidth = 556, tooltipLineHeight = 14;   // in the 700 x 550 editor
        constexpr int statusLineWidth = 700, statusLineHeight = 28, statusDetailsWidth = 600;

        // Used by the three scrolling cases below, which rely on it overflowing tooltipLineWidth.
        const char* const longTooltip = "Number of samples used to fit the curve. More samples takes longer to capture "
                                        "but considers more context.";

        // Each call makes a new tab owned by the sheet and attached to the given processor's scale
        // parameters.
        ScaleDisplay& makeScaleDisplay (GallerySheet& sheet, PluginAudioProcessor& processor)
        {
            auto& tab = sheet.make<ScaleDisplay> (processor.parameters, ParameterIds::scaleX, ParameterIds::scaleY);
            tab.setStyle (ui_panels::scaleDisplayStyle());
            tab.setSize (scaleTabWidth, tabHeight);
            return tab;
        }

        SmoothingDisplay& makeSmoothingDisplay (GallerySheet& sheet, PluginAudioProcessor& processor)
        {
            auto& tab = sheet.make<SmoothingDisplay> (processor.parameters, ParameterIds::smoothing);
            tab.setStyle (ui_panels::displayStyle());
            tab.setSize (smoothingTabWidth, tabHeight);
            return tab;
        }

        // A hover followed by a left-button mouseDown at the centre. No mouseUp follows, so the
        // component stays in its pressed state for the snapshot.
        void press (juce::Component& c)
        {
            hover (c);
            const auto centre = c.getLocalBounds().getCentre().toFloat();
            c.mouseDown (syntheticEvent (c, centre, centre, juce::ModifierKeys::leftButtonModifier));
        }

        // The knob shows the parameter's value and takes its range, as the editor's attachment does.
        void showParameter (juce::Slider& knob, const ParameterHandles::Handle& handle)
        {
            // The attachment is a temporary destroyed at the end of the statement. Its constructor
            // has already set the knob's range and value from the parameter, but afterwards the
            // knob no longer follows the parameter.
            juce::SliderParameterAttachment (handle.parameter, knob, nullptr);
        }

        //==========================================================================================
        // The controls of the editor's strip, made for one strip and owned by the sheet.
        struct StripControls
        {
            // Play, pause and save buttons, in that order.
            std::vector<juce::Component*> transport;
            ScaleDisplay* scale = nullptr;
            NumberBox* lagX = nullptr;
            NumberBox* lagY = nullptr;
            InlineComboBox* algorithm = nullptr;
            InlineComboBox* size = nullptr;
            SmoothingDisplay* smoothing = nullptr;
        };

        // Always makes every control. Each strip then uses a subset of them, and hideUnused hides
        // the rest.
        StripControls makeStripControls (GallerySheet& sheet, PluginAudioProcessor& processor)
        {
            StripControls controls;

            const std::pair<juce::String, IconButtonStyle> icons[] = { { artwork::playIcon(), transportButtonStyle() },
                                                                       { artwork::pauseIcon(), transportButtonStyle() },
                                                                       { artwork::saveIcon(), saveButtonStyle() } };
            for (auto& [svg, style] : icons)
            {
                auto& button = sheet.make<IconButton> ("transport");
                button.setStyle (style);
                button.setIcon (svg);
                button.setSize (43, 43);
                controls.transport.push_back (&button);
            }

            controls.scale = &makeScaleDisplay (sheet, processor);

            // lag points at one of the two member pointers, and comparing it with &controls.lagX
            // picks the name and starting value: X Lag 0, Y Lag 12.5, both 0 to 512 in steps of
            // 0.01.
            for (auto* lag : { &controls.lagX, &controls.lagY })
            {
                *lag = &sheet.make<NumberBox> (lag == &controls.lagX ? "X Lag" : "Y Lag");
                (*lag)->setRange (0.0, 512.0, 0.01);
                (*lag)->setValue (lag == &controls.lagX ? 0.0 : 12.5, juce::dontSendNotification);
                (*lag)->setStyle (themedNumberBoxStyle());
                (*lag)->setSize (64, tabHeight);
            }

            auto combo = [&sheet] (const char* caption, const juce::StringArray& items, int selectedId)
            {
                auto& c = sheet.make<InlineComboBox> (caption);
                // Item IDs start at 1 because a JUCE combo ID of 0 means no selection. Selected ID
                // 2 is therefore the second label and 3 the third.
                for (int i = 0; i < items.size(); ++i)
                    c.addItem (items[i], i + 1);
                c.setStyle (themedComboStyle());
                c.setSelectedId (selectedId);
                c.setSize (58, tabHeight);
                return &c;
            };
            controls.algorithm = combo ("Algo", ParameterChoices::labels (ParameterChoices::captureAlgorithms), 2);
            controls.size = combo ("Size", ParameterChoices::labels (ParameterChoices::captureLengths), 3);

            controls.smoothing = &makeSmoothingDisplay (sheet, processor);
            return controls;
        }

        // Controls a strip did not take stay out of the sheet.
        void hideUnused (GallerySheet& sheet, const StripControls& c)
        {
            // Putting a control into a strip makes the strip its parent. Only controls whose
            // parent is still the sheet were left out, and those are the ones hidden.
            std::vector<juce::Component*> all (c.transport);
            all.insert (all.end(), { c.scale, c.lagX, c.lagY, c.algorithm, c.size, c.smoothing });
            for (auto* component : all)
                if (component->getParentComponent() == &sheet)
                    component->setVisible (false);
        }

        ui_panels::HorizontalStrip& makeStrip (GallerySheet& sheet, int width, const ui_panels::StripStyle& style)
        {
            auto& strip = sheet.make<ui_panels::HorizontalStrip>();
            strip.setStyle (style);
            // The strip is one tab high plus its vertical margin above and below.
            strip.setSize (width, tabHeight + 2 * style.marginY);
            return strip;
        }

        void addToStrip (ui_panels::HorizontalStrip& strip, juce::Component& c, bool flexible, bool startsGroup,
                         std::uint8_t alignment, bool joinPrevious = false)
        {
            // Adding the control as a child of the strip takes it off the sheet. It is then
            // entered into the strip's layout with its flags.
            strip.addAndMakeVisible (c);
            strip.addEntry (c, flexible, startsGroup, alignment, joinPrevious);
        }

        void buildStripRow (GallerySheet& sheet, PluginAudioProcessor& processor)
        {
            using Strip = ui_panels::HorizontalStrip;
            auto& row = sheet.addRow ("Bottom strip", GallerySheet::Band::plain);

            {
                // The editor's controls: transport on the left, the readouts and choices on the right.
                auto c = makeStripControls (sheet, processor);
                auto& strip = makeStrip (sheet, 700, ui_panels::stripStyle());
                // Only the first button starts a group, so the three transport buttons form one
                // group on the left.
                for (size_t i = 0; i < c.transport.size(); ++i)
                    addToStrip (strip, *c.transport[i], false, i == 0, Strip::left);
                addToStrip (strip, *c.scale, false, true, Strip::right);
                addToStrip (strip, *c.lagX, false, true, Strip::right);
                addToStrip (strip, *c.lagY, false, false, Strip::right);
                addToStrip (strip, *c.algorithm, false, true, Strip::right);
                addToStrip (strip, *c.size, false, false, Strip::right);
                addToStrip (strip, *c.smoothing, false, true, Strip::right);
                // setSize ran before any entries existed, so resized is called once they are all
                // added in order to place them.
                strip.resized();
                hideUnused (sheet, c);
                // The cell's component is the whole strip; its controls are not cells of their
                // own.
                row.add ("preset, 700 wide: left and right groups", strip);
            }

            {
                // Separators made visible, a flexible centre entry and a joined pair.
                auto c = makeStripControls (sheet, processor);
                auto style = ui_panels::stripStyle();
                style.separator = neutralTone (6);
                style.separatorAlpha = 0.35f;
                auto& strip = makeStrip (sheet, 700, style);

                auto& flexible = sheet.make<TextLabel> ("flexible entry");
                auto labelStyle = ui_panels::panelLabelStyle();
                labelStyle.backgroundColour = neutralTone (3).withAlpha (0.35f);
                flexible.setStyle (labelStyle);

                for (size_t i = 0; i < c.transport.size(); ++i)
                    addToStrip (strip, *c.transport[i], false, i == 0, Strip::left);
                addToStrip (strip, flexible, true, true, Strip::centre);
                addToStrip (strip, *c.lagX, false, true, Strip::right);
                // The final true joins Y Lag to X Lag as one pair.
                addToStrip (strip, *c.lagY, false, false, Strip::right, true);
                addToStrip (strip, *c.smoothing, false, true, Strip::right);
                strip.resized();
                hideUnused (sheet, c);
                row.add ("separators shown (alpha 0.35), flexible centre entry, Y Lag joined to X Lag", strip);
            }

            {
                // Narrower than its content: all groups as one centred sequence.
                auto c = makeStripControls (sheet, processor);
                // At 330 px this strip is narrower than its buttons and two tabs, which is the
                // case the caption describes.
                auto& strip = makeStrip (sheet, 330, ui_panels::stripStyle());
                for (size_t i = 0; i < c.transport.size(); ++i)
                    addToStrip (strip, *c.transport[i], false, i == 0, Strip::left);
                addToStrip (strip, *c.scale, false, true, Strip::right);
                addToStrip (strip, *c.smoothing, false, true, Strip::right);
                strip.resized();
                hideUnused (sheet, c);
                row.add ("narrower than its content: one centred sequence", strip);
            }
        }

        //==========================================================================================
        void buildDisplayRows (GallerySheet& sheet, Processors processors)
        {
            {
                // These rows use the default strip band, so the tabs sit on the strip colour.
                auto& row = sheet.addRow ("Scale display");
                row.add ("normal", makeScaleDisplay (sheet, processors.everyday));

                auto& hovered = makeScaleDisplay (sheet, processors.everyday);
                hover (hovered);
                row.add ("hover, active", hovered);

                auto& pressed = makeScaleDisplay (sheet, processors.everyday);
                press (pressed);
                row.add ("pressed", pressed);

                auto& disabled = makeScaleDisplay (sheet, processors.everyday);
                disabled.setEnabled (false);
                row.add ("disabled", disabled);

                // The last tab reads the processor set at its limits instead of the everyday one.
                row.add ("limits", makeScaleDisplay (sheet, processors.limits));
            }

            {
                auto& row = sheet.addRow ("Smoothing display");
                row.add ("normal", makeSmoothingDisplay (sheet, processors.everyday));

                auto& hovered = makeSmoothingDisplay (sheet, processors.everyday);
                hover (hovered);
                row.add ("hover, active", hovered);

                auto& pressed = makeSmoothingDisplay (sheet, processors.everyday);
                press (pressed);
                row.add ("pressed", pressed);

                auto& disabled = makeSmoothingDisplay (sheet, processors.everyday);
                disabled.setEnabled (false);
                row.add ("disabled", disabled);

                row.add ("maximum", makeSmoothingDisplay (sheet, processors.limits));
            }
        }

        // A pop-up panel as it sits in the editor: over the plot, and, when open, just above its
        // active tab in the strip.
        class PanelScene : public juce::Component
        {
        public:
            // The panel goes at (side, side), as wide as the tab when there is one; plotBottom is
            // its bottom edge. The tab is placed right under it and hovered so it shows as active.
            // A 122-wide scale tab gives a 150 x 164 scene. Without a tab, the plot extends side
            // below the panel: a 180-wide panel gives 208 x 128.
            PanelScene (juce::Component& panelToShow, juce::Component* tabBelow)
            {
                addAndMakeVisible (panelToShow);
                const auto width = tabBelow != nullptr ? tabBelow->getWidth() : panelToShow.getWidth();
                panelToShow.setBounds (side, side, width, panelHeight);
                plotBottom = panelToShow.getBottom();

                if (tabBelow != nullptr)
                {
                    addAndMakeVisible (*tabBelow);
                    tabBelow->setTopLeftPosition (side, plotBottom);
                    hover (*tabBelow);
                    setSize (width + 2 * side, tabBelow->getBottom());
                }
                else
                {
                    plotBottom += side;
                    setSize (width + 2 * side, plotBottom);
                }
            }

            void paint (juce::Graphics& g) override
            {
                // The plot's panel, square where it meets the strip.
                juce::Graphics::ScopedSaveState saved (g);
                // Clipped at plotBottom. When a tab sits below, the rounded rectangle runs 8 px
                // past the clip, so its lower corners are cut off and the plot meets the tab
                // square.
                g.reduceClipRegion (0, 0, getWidth(), plotBottom);
                g.setColour (neutralTone (0));
                g.fillRoundedRectangle (getLocalBounds().withHeight (plotBottom + (plotBottom < getHeight() ? 8 : 0)).toFloat(),
                                        6.0f);
            }

        private:
            static constexpr int side = 14;
            int plotBottom = 0;
        };

        void buildControlsPanelRow (GallerySheet& sheet, PluginAudioProcessor& processor)
        {
            auto& row = sheet.addRow ("Controls panels");

            // Each call makes a fresh panel whose knobs show this processor's scale parameters.
            auto makeScalePanel = [&]
            {
                auto& panel = sheet.make<ui_panels::ScaleControlsPanel>();
                panel.setStyle (ui_panels::scaleControlsStyle());
                showParameter (panel.getKnobX(), processor.parameterHandles.scaleX);
                showParameter (panel.getKnobY(), processor.parameterHandles.scaleY);
                return &panel;
            };

            auto makeSmoothingPanel = [&]
            {
                auto& panel = sheet.make<ui_panels::SmoothingControlsPanel>();
                panel.setStyle (ui_panels::smoothingControlsStyle());
                showParameter (panel.getKnob(), processor.parameterHandles.smoothing);
                return &panel;
            };

            row.add ("scale, open over its tab",
                     sheet.make<PanelScene> (*makeScalePanel(), &makeScaleDisplay (sheet, processor)));

            {
                auto* panel = makeScalePanel();
                auto& knob = panel->getKnobY();
                auto& open = sheet.make<PanelScene> (*panel, &makeScaleDisplay (sheet, processor));
                // The scene is built first so the knob is already in place. The knob is then
                // hovered and pressed with no release, which shows it mid-drag.
                hover (knob);
                const auto centre = knob.getLocalBounds().getCentre().toFloat();
                knob.mouseDown (syntheticEvent (knob, centre, centre, juce::ModifierKeys::leftButtonModifier));
                row.add ("scale, Y knob dragged", open);
            }

            row.add ("smoothing, open over its tab",
                     sheet.make<PanelScene> (*makeSmoothingPanel(), &makeSmoothingDisplay (sheet, processor)));

            // With no tab, the panel keeps its own width.
            row.add ("scale, own size 180 x 100", sheet.make<PanelScene> (*makeScalePanel(), nullptr));
            row.add ("smoothing, own size 90 x 100", sheet.make<PanelScene> (*makeSmoothingPanel(), nullptr));
        }

        //==========================================================================================
        TooltipDisplayPanel& makeTooltipLine (GallerySheet& sheet, const juce::String& text)
        {
            auto& line = sheet.make<TooltipDisplayPanel>();
            line.setStyle (ui_panels::tooltipPanelStyle());
            line.setSize (tooltipLineWidth, tooltipLineHeight);
            // The text is advanced once here; the scrolling cases below advance the same text
            // further to reach their states.
            line.advance (text);
            return line;
        }

        void buildTooltipRow (GallerySheet& sheet)
        {
            auto& row = sheet.addRow ("Tooltip line");
            row.add ("fits", makeTooltipLine (sheet, "Apply a smoothing window to tame noisy captures."));

            auto& waiting = makeTooltipLine (sheet, longTooltip);
            // Ten more steps keep the line in its waiting state before scrolling starts, as the
            // caption records.
            for (int i = 0; i < 10; ++i)
                waiting.advance (longTooltip);
            row.add ("too long: waiting before it scrolls", waiting);

            auto& scrolled = makeTooltipLine (sheet, longTooltip);
            // Steps until the scroll offset reaches half the overflow. The 1000-step cap ends the
            // loop if it never does.
            for (int i = 0; i < 1000 && scrolled.getScrollOffset() < 0.5f * scrolled.getOverflow(); ++i)
                scrolled.advance (longTooltip);
            row.add ("too long: scrolled half way", scrolled);

            auto& atEnd = makeTooltipLine (sheet, longTooltip);
            // Steps until the offset reaches the full overflow, with a cap of 2000 steps.
            for (int i = 0; i < 2000 && atEnd.getScrollOffset() < atEnd.getOverflow(); ++i)
                atEnd.advance (longTooltip);
            row.add ("too long: at its end, waiting to jump back", atEnd);
        }

        StatusLine& makeStatusLine (GallerySheet& sheet, const juce::String& lead, const juce::String& text,
                                    StatusSeverity severity, const juce::String& action = {})
        {
            auto& line = sheet.make<StatusLine>();
            line.setStyle (statusLineStyle());
            line.setSize (statusLineWidth, statusLineHeight);
            // Text comes before severity and lead in showStatus. The lead is the short word shown
            // before the text, empty for a plain note.
            line.showStatus (text, severity, lead);
            line.setAction (action);
            return line;
        }

        void buildStatusRows (GallerySheet& sheet)
        {
            auto& row = sheet.addRow ("Status line", GallerySheet::Band::plain);
            row.add ("a note", makeStatusLine (sheet, {}, "Fitting the curve...", StatusSeverity::neutral));
            row.add ("good", makeStatusLine (sheet, "Good.", "The curve describes the device well (fit error -62 dB).",
                                             StatusSeverity::good));
            row.add ("check", makeStatusLine (sheet, "Check.", "The output sits flat at full scale: unless the device "
                                              "clips there, lower the level after it.", StatusSeverity::warning));
            row.add ("poor, with its action", makeStatusLine (sheet, "Poor.", "The output arrives 2.5 samples late: set "
                                                              "X Lag to 2.5.", StatusSeverity::error, "Set X Lag to 2.5"));
            auto& hovered = makeStatusLine (sheet, "Poor.", "The output arrives 2.5 samples late: set X Lag to 2.5.",
                                            StatusSeverity::error, "Set X Lag to 2.5");
            // Puts the action button into its hover state directly, without a mouse event.
            hovered.getActionButton().setState (juce::Button::buttonOver);
            row.add ("action hovered", hovered);

            auto& details = sheet.make<ui_panels::StatusDetailsPanel>();
            details.setStyle (ui_panels::statusDetailsStyle());
            details.setContent ("Poor. The output arrives 2.5 samples late: set X Lag to 2.5.",
                                { { "FIT ERROR", "-23.9 dB (error-to-signal ratio of the static curve)" },
                                  { "MEMORY", "loop width 0.3517 of full scale, widest at x = 0.02" },
                                  { "LAG", "2.5 samples, output late; X Lag 2.5 and Y Lag 0 cancel it" },
                                  { "INPUT LEVELS", "14969 of 16384 table entries" },
                                  { "LEVELS", "X peaks at 0.0 dBFS, Y at -0.3 dBFS; no clipping" } });
            // The height comes from the panel's preferred height at the width it is given, so the
            // rows above fit.
            details.setSize (statusDetailsWidth, details.getPreferredHeight (statusDetailsWidth));
            // Gets a row of its own, after the status line row.
            sheet.addRow ("Status details", GallerySheet::Band::plain).add ("while the line is hovered", details);
        }

        void buildWarningRow (GallerySheet& sheet)
        {
            auto& row = sheet.addRow ("Warning overlay", GallerySheet::Band::plain);
            auto& warning = sheet.make<WarningOverlayPanel>();
            warning.setStyle (warningOverlayStyle());
            warning.setTitle ("Sidechain Disconnected");
            warning.setMessage ("Tarnwell Probe (TWP) extracts nonlinear transfer functions by probing before/after the "
                                "device under test (DUT). Sidechain must be connected to use the probe.");
            warning.setInstructions ("- Place TWP immediately after the DUT to read the output.\n"
                                     "- Route TWP sidechain to read the DUT input.\n"
                                     "- Pass audio (e.g. a 0dB sine wave) through the device to begin probing.");
            // Takes the panel's preferred size so the title, message and instructions all fit.
            warning.setSize (WarningOverlayPanel::preferredWidth, warning.getPreferredHeight());
            row.add ("sidechain disconnected", warning);
        }
    }

    // Rows appear on the sheet in the order of these calls. Only the display rows use the limits
    // processor.
    void buildPanelRows (GallerySheet& sheet, Processors processors)
    {
        buildStripRow (sheet, processors.everyday);
        buildDisplayRows (sheet, processors);
        buildControlsPanelRow (sheet, processors.everyday);
        buildTooltipRow (sheet);
        buildStatusRows (sheet);
        buildWarningRow (sheet);
    }
}
