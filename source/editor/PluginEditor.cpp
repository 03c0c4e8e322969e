/*
 * Builds the editor: a bottom strip of transport buttons, combo boxes, lag boxes and hover-opened
 * knob panels over a plot, with each control bound to a processor parameter through an attachment.
 * A 50 ms timer does the recurring work. While live it feeds the plot from the capture ring. While
 * frozen it retries a pending snapshot, runs refits that parameter listeners requested, applies
 * smoothing once changes settle, and refreshes the status line. Freezing changes which controls
 * are enabled and which combo of each pair is shown, and resized lays out whatever is visible.
 * Callbacks that may run after the editor is gone hold a SafePointer, and the destructor clears
 * hooks and listeners before members are destroyed.
 */
#include "editor/PluginEditor.h"

#include "estimation/BinSmoothing.h"
#include "estimation/CaptureAlignment.h"
#include "estimation/EstimationGrid.h"
#include "presets/ArtistSettings.h"
#include "presets/PresetLibrary.h"
#include "processor/ParameterIds.h"
#include "ui_core/Artwork.h"
#include "ui_core/ScaleDisplay.h"
#include "ui_core/SmoothingDisplay.h"
#include "ui_core/StylePresets.h"
#include "ui_core/ThemeOverlayPanel.h"
#include "ui_core/TooltipDisplayPanel.h"
#include "ui_core/VisualizerStyle.h"
#include "ui_core/WarningOverlayPanel.h"
#include "ui_panels/HorizontalStrip.h"
#include "ui_panels/PanelStylePresets.h"
#include "ui_panels/ScaleControlsPanel.h"
#include "ui_panels/SmoothingControlsPanel.h"
#include "ui_panels/StatusDetailsPanel.h"
#include "update/UpdateCheck.h"
#include "update/UpdateCheckOverlay.h"

#include <algorithm>

namespace
{
    // Built once during static initialisation from the version constant; it becomes the logo
    // button's tooltip.
    const juce::String logoHelpText = juce::String ("Veltrane Tarnwell Probe v") + update::currentPluginVersion;

    // Width of one line of text as the strip measures it: glyph bounds, rounded up.
    int measureTextWidth (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, 1.0e10f, false);
        return (int) std::ceil (glyphs.getBoundingBox (0, -1, true).getWidth());
    }

    // The wider of the upper-cased caption and the sample value, plus the inset on both sides,
    // e.g. caption 30, sample 44 and inset 6 give 44 + 12 = 56.
    int measuredControlWidth (const juce::Font& captionFont, const juce::Font& valueFont, int insetX,
                              const juce::String& caption, const juce::String& sample)
    {
        return juce::jmax (measureTextWidth (captionFont, caption.toUpperCase()), measureTextWidth (valueFont, sample))
             + 2 * insetX;
    }

    // Reads the current look-and-feel's window background, so the editor's fill and the
    // visualizer's underlay use the same colour.
    juce::Colour backgroundFor (const juce::Component& c)
    {
        return c.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    }

    // Nulls all four callbacks, whose lambdas capture the editor and its panels, so none of them
    // can run while the editor is being torn down.
    template <typename Display>
    void clearHooks (Display& display)
    {
        display.onHoverStart = nullptr;
        display.onHoverEnd = nullptr;
        display.keepActiveA = nullptr;
        display.keepActiveB = nullptr;
    }
}

// A display opens its panel of knobs while hovered, and keeps it open while the pointer is over
// the panel or one of its knobs is held.
template <typename Display>
void PluginProcessorEditor::installHooks (Display& display, juce::Component& panel, std::function<bool()> knobHeld)
{
    // Opens the panel only while the display is enabled. Visibility is set before resized because
    // resized positions a knob panel only when it is visible.
    display.onHoverStart = [this, &display, &panel]
    {
        if (display.isEnabled())
        {
            panel.setVisible (true);
            resized();
        }
    };
    // Hides the panel and lays out again.
    display.onHoverEnd = [this, &panel]
    {
        panel.setVisible (false);
        resized();
    };
    // True while the pointer is inside the panel's own bounds; always false while the panel is
    // hidden.
    display.keepActiveA = [&panel]
    {
        return panel.isVisible() && panel.getLocalBounds().contains (panel.getMouseXYRelative());
    };
    // The knob test is moved into the lambda and only consulted while the panel is visible, so a
    // drag that leaves the panel keeps it open.
    display.keepActiveB = [&panel, held = std::move (knobHeld)] { return panel.isVisible() && held(); };
    display.clearActive();
}

//==================================================================================================
PluginProcessorEditor::PluginProcessorEditor (PluginAudioProcessor& p)
    : AudioProcessorEditor (p), processor (p)
{
    // Theme settings are set before createTopPanel and the style getters below run.
    ui_core::setThemeSettings (ui_core::loadThemeSettings());

    // Must run before wireCallbacks, which dereferences every control it creates.
    createTopPanel();

    visualizer = std::make_unique<ui_core::WaveformVisualizer>();
    visualizer->setStyle (ui_core::visualizerStyle());
    visualizer->setUnderlay (backgroundFor (*this));
    addAndMakeVisible (*visualizer);
    // Sent to the back so the strip, status line and overlays draw over the plot.
    visualizer->toBack();

    tooltipPanel = std::make_unique<ui_core::TooltipDisplayPanel>();
    tooltipPanel->setStyle (ui_panels::tooltipPanelStyle());
    // The panel watches the editor itself.
    tooltipPanel->setWatchedComponent (this);
    addAndMakeVisible (*tooltipPanel);

    // Shown while frozen; the details over the plot while the pointer rests on the line.
    statusLine = std::make_unique<ui_core::StatusLine>();
    statusLine->setStyle (ui_core::statusLineStyle());
    // Added hidden; refreshStatus shows it only while frozen.
    addChildComponent (*statusLine);
    statusDetails = std::make_unique<ui_panels::StatusDetailsPanel>();
    statusDetails->setStyle (ui_panels::statusDetailsStyle());
    // Always-on-top so the details draw over the plot and over normal siblings.
    statusDetails->setAlwaysOnTop (true);
    addChildComponent (*statusDetails);

    warningOverlay = std::make_unique<ui_core::WarningOverlayPanel>();
    warningOverlay->setStyle (ui_core::warningOverlayStyle());
    warningOverlay->setTitle ("Sidechain Disconnected");
    warningOverlay->setMessage ("Tarnwell Probe (TWP) extracts nonlinear transfer functions by probing before/after the "
                                "device under test (DUT). Sidechain must be connected to use the probe.");
    warningOverlay->setInstructions ("- Place TWP immediately after the DUT to read the output.\n"
                                     "- Route TWP sidechain to read the DUT input.\n"
                                     "- Pass audio (e.g. a 0dB sine wave) through the device to begin probing.");
    // Starts visible; timerCallback hides it once the sidechain is connected, the editor is frozen
    // or time mode is on.
    warningOverlay->setAlwaysOnTop (true);
    addAndMakeVisible (*warningOverlay);

    // Runs after every component exists, because it attaches parameters to them and sets their
    // callbacks.
    wireCallbacks();

    setResizable (true, false);
    // The limits are set before setSize; the 700 x 550 size then triggers resized, which gives
    // every control its first real bounds.
    setResizeLimits (600, 400, 1600, 2000);
    setSize (700, 550);
    // The editor is its own key listener, so keyPressed sees keys at the editor and keys passed up
    // from its children.
    addKeyListener (this);
    setWantsKeyboardFocus (true);
    // About 20 ticks per second.
    startTimer (50);
}

PluginProcessorEditor::~PluginProcessorEditor()
{
    // Stopped first so no tick runs while members are released.
    stopTimer();
    updateCheck.stop();

    // The same three ids that wireCallbacks listens to.
    for (auto* id : { ParameterIds::captureAlgorithm, ParameterIds::captureLength, ParameterIds::visualizationMode })
        processor.parameters.removeParameterListener (id, this);

    // The processor outlives us: nothing it posts later may call into this editor.
    processor.onTransferFunctionChanged = nullptr;

    // The displays' hooks capture this editor and its panels.
    clearHooks (*scaleDisplay);
    clearHooks (*smoothingDisplay);
    statusLine->onAction = nullptr;
    statusLine->onHoverChanged = nullptr;

    removeKeyListener (this);
    // Removes the listener that wireCallbacks added, so logo mouse events no longer reach the
    // editor.
    if (logoButton != nullptr)
        logoButton->removeMouseListener (this);

    // Attachments before the controls they are attached to.
    comboAttachments.clear();
    // Cleared explicitly here because the comment above requires attachments to go before the
    // controls they are attached to.
    sliderAttachments.clear();
}

//==================================================================================================
void PluginProcessorEditor::createTopPanel()
{
    bottomStrip = std::make_unique<ui_panels::HorizontalStrip>();
    // A placeholder size; resized sets the real bounds.
    bottomStrip->setSize (600, 40);
    addAndMakeVisible (*bottomStrip);

    logoButton = std::make_unique<ui_core::MultiLayerLogoButton> ("logo");
    // Artwork layers are numbered from 1 while button layer indices start at 0.
    for (int i = 0; i < ui_core::MultiLayerLogoButton::numLayers; ++i)
        logoButton->setLayerSvg (i, ui_core::artwork::logoLayer (i + 1));
    // Rebuilt once after every layer's SVG has been set.
    logoButton->rebuildLayers();
    logoButton->setTooltip (logoHelpText);
    logoButton->setSize (68, 68);
    addAndMakeVisible (*logoButton);

    // Icon buttons are 43 px squares; resized steps them 47 px apart, leaving a 4 px gap.
    auto makeIconButton = [this] (const char* name, const juce::String& svg, const char* help)
    {
        auto button = std::make_unique<ui_core::IconButton> (name);
        button->setIcon (svg);
        button->setTooltip (help);
        button->setSize (43, 43);
        addAndMakeVisible (*button);
        return button;
    };

    playButton = makeIconButton ("play", ui_core::artwork::playIcon(), "Continuously plot the distortion visualization.");
    freezeButton = makeIconButton ("freeze", ui_core::artwork::pauseIcon(), "Capture snapshot of the distortion.");
    saveButton = makeIconButton ("saveTransferFunction", ui_core::artwork::saveIcon(),
                                 "Save the snapshot and reuse the cloned distortion in other effects.");

    // The display shows the two scale parameters directly from the parameter state.
    scaleDisplay = std::make_unique<ui_core::ScaleDisplay> (processor.parameters, ParameterIds::scaleX, ParameterIds::scaleY);
    scaleDisplay->setTooltip ("Scale controls.");
    scaleDisplay->setSize (122, 50);
    addAndMakeVisible (*scaleDisplay);

    scaleControls = std::make_unique<ui_panels::ScaleControlsPanel>();
    // A hidden always-on-top panel that the hover hooks open above the display.
    scaleControls->setAlwaysOnTop (true);
    addChildComponent (*scaleControls);

    installHooks (*scaleDisplay, *scaleControls, [this]
    {
        // Either knob being held keeps the panel open.
        return scaleControls->getKnobX().isMouseButtonDown() || scaleControls->getKnobY().isMouseButtonDown();
    });

    // Lag boxes share caption style and tooltip wiring; their width is measured later from the
    // widest value "512.00".
    auto makeLagBox = [this] (const char* caption, const char* help)
    {
        auto box = std::make_unique<ui_core::NumberBox> (caption);
        box->setRange (0.0, 512.0, 0.01);
        box->setTooltip (help);
        addAndMakeVisible (*box);
        return box;
    };
    xLagBox = makeLagBox ("X Lag", "Sample delay amount - latency compensation for sidechain input.");
    yLagBox = makeLagBox ("Y Lag", "Sample delay amount - latency compensation for main input.");

    smoothingDisplay = std::make_unique<ui_core::SmoothingDisplay> (processor.parameters, ParameterIds::smoothing);
    smoothingDisplay->setTooltip ("Apply a smoothing window to tame noisy captures.");
    smoothingDisplay->setSize (72, 50);
    addAndMakeVisible (*smoothingDisplay);

    smoothingControls = std::make_unique<ui_panels::SmoothingControlsPanel>();
    smoothingControls->setAlwaysOnTop (true);
    addChildComponent (*smoothingControls);
    installHooks (*smoothingDisplay, *smoothingControls,
                  [this] { return smoothingControls->getKnob().isMouseButtonDown(); });

    // Holds a reference to the owning member pointer, so the loop below creates each combo
    // straight into its member.
    struct ComboEntry
    {
        std::unique_ptr<ui_core::InlineComboBox>& combo;
        const char* caption;
        juce::StringArray items;
        const char* widthSample;
        const char* help;
    };
    using namespace ParameterChoices;
    // Each widthSample is the text used to size its combo's value area.
    ComboEntry combos[] = {
        { algorithmCombo, "Algo", labels (captureAlgorithms), "Mean",
          "Algorithm used to estimate the transfer function from captured samples." },
        { captureLengthCombo, "Size", labels (captureLengths), "128k",
          "Number of samples used to fit the curve. More samples takes longer to capture but considers more context." },
        { modeCombo, "Mode", labels (visualizationModes), "tfunc",
          "tfunc: X vs Y transfer function plot. time: time-domain scope of both inputs." },
        { timeWindowCombo, "Size", labels (timeWindows), "500",
          "Time-domain window length in samples (only used in time mode)." },
    };

    const auto comboStyle = ui_core::themedComboStyle();
    for (auto& entry : combos)
    {
        entry.combo = std::make_unique<ui_core::InlineComboBox> (entry.caption);
        entry.combo->setStyle (comboStyle);
        // Item ids run from 1, so item i of the label list has id i + 1.
        for (int i = 0; i < entry.items.size(); ++i)
            entry.combo->addItem (entry.items[i], i + 1);
        entry.combo->setTooltip (entry.help);
        // Height is fixed at 50, matching the row height resized uses.
        entry.combo->setSize (measuredControlWidth (comboStyle.captionFont, comboStyle.valueFont, comboStyle.insetX,
                                                   entry.caption, entry.widthSample),
                             50);
        addAndMakeVisible (*entry.combo);
    }

    // One width per pair that takes turns in the strip, so the strip never shifts.
    for (auto pair : { std::make_pair (algorithmCombo.get(), modeCombo.get()),
                       std::make_pair (captureLengthCombo.get(), timeWindowCombo.get()) })
    {
        // Algorithm and mode share one slot and length and time window share another, so both
        // members of a pair take the larger width, e.g. 56 and 62 both become 62.
        const int width = juce::jmax (pair.first->getWidth(), pair.second->getWidth());
        pair.first->setSize (width, 50);
        pair.second->setSize (width, 50);
    }

    // Styles the strip, buttons, displays and lag boxes; combos were styled as they were created.
    applyStyles();

    const auto boxStyle = ui_core::themedNumberBoxStyle();
    // One measured width for both lag boxes; "X Lag" stands for both captions, which have the same
    // length.
    const int lagWidth = measuredControlWidth (boxStyle.captionFont, boxStyle.valueFont, boxStyle.insetX, "X Lag", "512.00");
    xLagBox->setSize (lagWidth, 50);
    yLagBox->setSize (lagWidth, 50);

    // Sets the enabled states and combo visibility for the initial frozen flag before the first
    // layout.
    updateFreezeState();
}

// Shared by the constructor and refreshThemeStyles, so a theme change restyles through the same
// getters.
void PluginProcessorEditor::applyStyles()
{
    bottomStrip->setStyle (ui_panels::stripStyle());
    logoButton->setStyle (ui_core::logoStyle());
    playButton->setStyle (ui_core::transportButtonStyle());
    freezeButton->setStyle (ui_core::transportButtonStyle());
    saveButton->setStyle (ui_core::saveButtonStyle());

    scaleDisplay->setStyle (ui_panels::scaleDisplayStyle());
    scaleControls->setStyle (ui_panels::scaleControlsStyle());

    const auto boxStyle = ui_core::themedNumberBoxStyle();
    xLagBox->setStyle (boxStyle);
    yLagBox->setStyle (boxStyle);

    smoothingDisplay->setStyle (ui_panels::displayStyle());
    smoothingControls->setStyle (ui_panels::smoothingControlsStyle());
}

void PluginProcessorEditor::wireCallbacks()
{
    // Play and freeze toggle the frozen state; updateFreezeState enables only the one that
    // applies.
    playButton->onClick = [this] { continueLive(); };
    freezeButton->onClick = [this] { freeze(); };
    saveButton->onClick = [this] { requestSave(); };

    // The editor listens to the logo button's mouse events to open the logo menu on hover (see
    // mouseEnter).
    logoButton->addMouseListener (this, false);
    // From the menu the dialog is opened with false; requestSave opens it with true.
    logoMenu.onArtistName = [this] { showArtistNameDialog (false); };
    logoMenu.onCustomizeColours = [this] { showThemeOverlay(); };
    logoMenu.onCheckForUpdates = [this] { checkForUpdates(); };

    // The artist-name prompt hands back to the save dialog once it is done.
    artistNamePrompt.onContinueToSave = [this] { runSaveDialog(); };

    statusLine->getActionButton().setTooltip ("Set the lag that cancels the measured delay, and fit again.");
    statusLine->onAction = [this] { applyLagFinding(); };
    // Details appear only while the pointer is on the status line and there are rows to show.
    statusLine->onHoverChanged = [this] (bool over)
    {
        statusDetails->setVisible (over && ! statusDetails->getRows().empty());
        placeStatusDetails();
    };
    colourOverlay.onThemeChanged = [this] { refreshThemeStyles(); };

    // The processor outlives the editor, so the callback reaches it only through a SafePointer;
    // the destructor also clears the callback.
    processor.onTransferFunctionChanged = [safeThis = juce::Component::SafePointer<PluginProcessorEditor> (this)]
    {
        if (safeThis != nullptr)
            safeThis->pushTransferFunctionToVisualizer();
    };

    auto& state = processor.parameters;
    const auto& handles = processor.parameterHandles;
    // Attachments are owned by the editor in a vector and pass the state's undo manager.
    auto attachSlider = [this, &state] (const ParameterHandles::Handle& handle, juce::Slider& slider)
    {
        sliderAttachments.push_back (std::make_unique<juce::SliderParameterAttachment> (handle.parameter, slider,
                                                                                        state.undoManager));
    };
    attachSlider (handles.scaleX, scaleControls->getKnobX());
    attachSlider (handles.scaleY, scaleControls->getKnobY());
    attachSlider (handles.latencyX, *xLagBox);
    attachSlider (handles.latencyY, *yLagBox);

    auto attachCombo = [this, &state] (const ParameterHandles::Handle& handle, ui_core::InlineComboBox& combo)
    {
        comboAttachments.push_back (std::make_unique<ui_panels::InlineComboBoxAttachment> (handle.parameter, combo,
                                                                                          state.undoManager));
    };
    attachCombo (handles.captureAlgorithm, *algorithmCombo);
    attachCombo (handles.captureLength, *captureLengthCombo);
    attachCombo (handles.visualizationMode, *modeCombo);
    attachCombo (handles.timeWindow, *timeWindowCombo);

    // Algorithm and length changes request a refit while frozen; a mode change updates the
    // time-window combo (see parameterChanged).
    for (auto* id : { ParameterIds::captureAlgorithm, ParameterIds::captureLength, ParameterIds::visualizationMode })
        state.addParameterListener (id, this);

    // A right-button press on the plot opens the grid-strength menu; other events are ignored.
    visualizer->onMouseEvent = [this] (const juce::MouseEvent& e, const juce::String& name)
    {
        if (name == "mouseDown" && e.mods.isRightButtonDown())
            showVisualizerContextMenu();
    };

    auto& smoothingKnob = smoothingControls->getKnob();
    attachSlider (handles.smoothing, smoothingKnob);
    // While frozen, each knob change only marks smoothing dirty and stamps the time; timerCallback
    // applies it after 100 ms without further changes.
    smoothingKnob.onValueChange = [this]
    {
        if (frozen.load())
        {
            smoothingDirty = true;
            smoothingChangedAt = juce::Time::getMillisecondCounter();
        }
    };
}

//==================================================================================================
void PluginProcessorEditor::paint (juce::Graphics& g)
{
    // Fills with the same look-and-feel background the visualizer uses as its underlay.
    g.fillAll (backgroundFor (*this));
}

// Lays out bottom-up. At 700 x 550 the strip is 68 high at y = 482, the logo is 68 wide and the
// control row is 50 high, leaving an 18 px band under it for tooltips.
void PluginProcessorEditor::resized()
{
    const int W = getWidth(), H = getHeight();
    // Clamped to the editor height, so a very short editor gives the strip the whole height
    // instead of a negative y.
    const int stripH = juce::jmin (H, 68);
    const int stripY = H - stripH;
    bottomStrip->setBounds (0, stripY, W, stripH);

    const int logoW = juce::jmin (W, 68);
    logoButton->setBounds (0, stripY, logoW, stripH);

    const int rowH = juce::jmin (stripH, 50);
    const int R = W - logoW, L = stripH - rowH;
    if (tooltipPanel != nullptr)
        tooltipPanel->setBounds (logoW + 4, stripY + rowH, juce::jmax (0, R - juce::jmin (R, 68) - 8),
                                 juce::jmax (0, L - juce::jmin (L, 4)));

    // Buttons start 24 px right of the logo at x = 92, 139 and 186, vertically centred in the row
    // (3 px down for 43 in 50).
    int x = logoW + 24;
    for (auto* button : { playButton.get(), freezeButton.get(), saveButton.get() })
    {
        button->setBounds (x, stripY + (rowH - 43) / 2, 43, 43);
        x += 47;
    }

    // Controls are packed right to left from 8 px inside the right edge, each flush against the
    // one placed before it.
    int right = W - 8;
    for (juce::Component* c : { static_cast<juce::Component*> (smoothingDisplay.get()),
                                static_cast<juce::Component*> (captureLengthCombo.get()),
                                static_cast<juce::Component*> (timeWindowCombo.get()),
                                static_cast<juce::Component*> (modeCombo.get()),
                                static_cast<juce::Component*> (algorithmCombo.get()),
                                static_cast<juce::Component*> (yLagBox.get()),
                                static_cast<juce::Component*> (xLagBox.get()),
                                static_cast<juce::Component*> (scaleDisplay.get()) })
    {
        const bool isCombo = dynamic_cast<ui_core::InlineComboBox*> (c) != nullptr;
        // A hidden combo is skipped, so the visible member of each pair fills the shared slot;
        // non-combo controls keep their slot even when disabled.
        if (isCombo && ! c->isVisible())
            continue;
        const int w = c->getWidth();
        c->setBounds (right - w, stripY, w, 50);
        right -= w;
    }

    // While frozen the status line takes the top of the plot's area, so it never covers the curve.
    const int statusH = statusLine != nullptr && statusLine->isVisible() ? juce::jmin (statusLineHeight, stripY) : 0;
    if (statusLine != nullptr)
        statusLine->setBounds (0, 0, W, statusH);
    // Follows the status line so the details stay 6 px under it.
    placeStatusDetails();

    if (visualizer != nullptr)
        visualizer->setBounds (0, statusH, W, stripY - statusH);

    if (warningOverlay != nullptr && warningOverlay->isVisible())
    {
        const int h = warningOverlay->getPreferredHeight();
        // 400 px wide and centred in the plot area, e.g. x = 150 at width 700; bounds are only
        // computed while the overlay is visible.
        warningOverlay->setBounds (W / 2 - 200, stripY / 2 - h / 2, 400, h);
    }

    if (auto* menu = logoMenu.getPanel())
        menu->setTopLeftPosition (logoButton->getX(), logoButton->getY() - menu->getHeight());

    if (auto* panel = colourOverlay.getPanel())
        panel->setBounds (0, 0, W, H);
    if (auto* overlay = updateCheck.getOverlay())
        overlay->setBounds (0, 0, W, H);

    // Each knob panel sits 100 px tall directly above its display and takes the display's width.
    if (scaleControls->isVisible())
        scaleControls->setBounds (scaleDisplay->getX(), scaleDisplay->getY() - 100, scaleDisplay->getWidth(), 100);
    if (smoothingControls->isVisible())
        smoothingControls->setBounds (smoothingDisplay->getX(), smoothingDisplay->getY() - 100,
                                      smoothingDisplay->getWidth(), 100);
}

void PluginProcessorEditor::placeStatusDetails()
{
    // Does nothing while the details are hidden; they are placed again when shown.
    if (statusDetails == nullptr || ! statusDetails->isVisible())
        return;

    // At most 600 wide with 16 px margins, e.g. 600 at width 700 and 568 at width 600; the height
    // comes from the panel for that width.
    const int width = juce::jmin (getWidth() - 32, 600);
    statusDetails->setBounds (16, statusLine->getBottom() + 6, width, statusDetails->getPreferredHeight (width));
}

void PluginProcessorEditor::mouseEnter (const juce::MouseEvent& e)
{
    // Opens the logo menu on hover over the logo, unless the colour overlay or the menu is already
    // open.
    if (e.eventComponent == logoButton.get() && colourOverlay.getPanel() == nullptr && logoMenu.getPanel() == nullptr)
        showLogoMenu();
}

void PluginProcessorEditor::showLogoMenu()
{
    logoMenu.show();
    // Lays out again so the new menu panel is placed above the logo.
    resized();
}

bool PluginProcessorEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Shift+Ctrl+S arrives as 'S' on X11; other modifiers do not matter.
    if ((key.getKeyCode() == 's' || key.getKeyCode() == 'S') && key.getModifiers().isCtrlDown())
    {
        requestSave();
        return true;
    }
    return false;
}

//==================================================================================================
bool PluginProcessorEditor::canSave() const
{
    // Saving needs all three: frozen, no snapshot still pending and a fit that has landed.
    return frozen.load() && ! waitingForCapture && processor.getFitState() == PluginAudioProcessor::FitState::landed;
}

void PluginProcessorEditor::requestSave()
{
    // Quietly ignores the request when there is no preset library or nothing to save.
    if (processor.presetLibrary == nullptr || ! canSave())
        return;

    // Asks for an artist name first unless one is set or the user chose not to be asked again.
    if (getArtistName().isNotEmpty() || getDoNotAskAgain())
        runSaveDialog();
    else
        showArtistNameDialog (true);
}

void PluginProcessorEditor::runSaveDialog()
{
    auto* library = processor.presetLibrary.get();
    if (library == nullptr)
        return;

    const auto extension = library->getFileExtension();
    // A filter such as "*.ext" from the library's own extension.
    const auto pattern = "*." + extension;

    // The callback holds a SafePointer because the dialog is asynchronous; an empty File means the
    // user cancelled.
    auto save = [safeThis = juce::Component::SafePointer<PluginProcessorEditor> (this), extension] (juce::File chosen)
    {
        if (safeThis == nullptr || chosen == juce::File() || safeThis->processor.presetLibrary == nullptr)
            return;
        // A refit may have started while the dialog was open (host automation).
        if (! safeThis->canSave())
        {
            safeThis->showStatus ("Not saved: the curve changed while the dialog was open. Save again once it is fitted.",
                                  ui_core::StatusSeverity::warning);
            return;
        }
        // Adds the library's extension when it is missing; withFileExtension replaces any other
        // extension, e.g. "take.1" becomes "take.ext".
        if (! chosen.hasFileExtension (extension))
            chosen = chosen.withFileExtension (extension);
        if (! safeThis->processor.presetLibrary->saveToFile (chosen))
        {
            safeThis->showStatus ("Not saved: " + safeThis->processor.presetLibrary->getLastSaveError(),
                                  ui_core::StatusSeverity::error);
        }
        else if (safeThis->statusMessage.has_value()) // an earlier "Not saved" no longer holds
        {
            safeThis->statusMessage.reset();
            safeThis->statusStale = true;
            safeThis->refreshStatus();
        }
    };

    // When set, the override picks the file synchronously and skips the native dialog; an empty
    // result counts as a cancel.
    if (saveDialogOverride)
    {
        if (auto chosen = saveDialogOverride (library->getUserFolder(), pattern))
            save (*chosen);
        return;
    }

    // Kept as a member so the chooser outlives the asynchronous launch.
    fileChooser = std::make_unique<juce::FileChooser> ("Save Transfer Function", library->getUserFolder(), pattern, true);
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [save] (const juce::FileChooser& chooser) { save (chooser.getResult()); });
}

//==================================================================================================
void PluginProcessorEditor::showVisualizerContextMenu()
{
    juce::PopupMenu strength;
    // Ids 101 to 103 stand for gridStrength 0 to 2; the current one is ticked.
    strength.addItem (101, "Faint", true, gridStrength == 0);
    strength.addItem (102, "Medium", true, gridStrength == 1);
    strength.addItem (103, "Strong", true, gridStrength == 2);

    juce::PopupMenu menu;
    menu.addSubMenu ("Grid Strength", strength);

    // The look-and-feel is a member, so it outlives the asynchronous menu.
    popupLookAndFeel.setStyle (ui_core::themedMenuStyle());
    menu.setLookAndFeel (&popupLookAndFeel);

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (visualizer.get()),
                        [safeThis = juce::Component::SafePointer<PluginProcessorEditor> (this)] (int result)
                        {
                            // A dismissed menu gives 0, and any id outside 101 to 103 is ignored.
                            if (safeThis == nullptr || result < 101 || result > 103)
                                return;
                            const float strengths[] = { 1.0f, 3.0f, 6.0f };
                            // E.g. "Medium" (102) stores 1 and passes the second strength, 3.0.
                            safeThis->gridStrength = (unsigned int) (result - 101);
                            safeThis->visualizer->setGridStrength (strengths[result - 101]);
                        });
}

void PluginProcessorEditor::refreshThemeStyles()
{
    // Re-reads every style getter after a theme change, then restyles the overlays and repaints.
    applyStyles();
    visualizer->setStyle (ui_core::visualizerStyle());
    tooltipPanel->setStyle (ui_panels::tooltipPanelStyle());
    statusLine->setStyle (ui_core::statusLineStyle());
    statusDetails->setStyle (ui_panels::statusDetailsStyle());
    colourOverlay.restyle();
    repaint();
}

//==================================================================================================
// Freeze workflow and the live feed.

void PluginProcessorEditor::freeze()
{
    frozen.store (true);
    // A new freeze drops any message so the new fit's report shows.
    statusMessage.reset();
    statusStale = true;
    // An incomplete capture, or a copy that collided with the audio thread: the tick tries again.
    waitingForCapture = ! (processor.isCaptureComplete() && processor.captureSnapshotAndRefit());
    updateFreezeState();
}

void PluginProcessorEditor::continueLive()
{
    frozen.store (false);
    // Leaving freeze also drops a pending snapshot, so the timer stops retrying.
    waitingForCapture = false;
    updateFreezeState();
}

// Frozen: algorithm and length combos, smoothing and play are active. Live: mode and time-window
// combos, scale, lags and freeze are active.
void PluginProcessorEditor::updateFreezeState()
{
    const bool f = frozen.load();
    playButton->setEnabled (f);
    freezeButton->setEnabled (! f);
    smoothingDisplay->setEnabled (f);
    // A knob panel is hidden whenever its display becomes disabled, so it cannot stay open over an
    // inactive control.
    if (! f)
        smoothingControls->setVisible (false);
    scaleDisplay->setEnabled (! f);
    if (f)
        scaleControls->setVisible (false);
    xLagBox->setEnabled (! f);
    yLagBox->setEnabled (! f);
    algorithmCombo->setVisible (f);
    captureLengthCombo->setVisible (f);
    modeCombo->setVisible (! f);
    timeWindowCombo->setVisible (! f);
    updateTimeWindowEnabled();
    refreshStatus();
    // Lays out again so each shared slot takes its newly visible combo.
    resized();
}

void PluginProcessorEditor::updateTimeWindowEnabled()
{
    // The time-window combo is enabled only in time mode.
    if (timeWindowCombo != nullptr)
        timeWindowCombo->setEnabled (processor.parameterHandles.isTimeMode());
}

void PluginProcessorEditor::timerCallback()
{
    // Closes the logo menu once the pointer has left it.
    logoMenu.closeIfPointerLeft (*logoButton);

    // The warning shows only when the sidechain is off, the editor is live and the mode is not
    // time.
    const bool show = ! (processor.sidechainConnected.load() || frozen.load()
                         || processor.parameterHandles.isTimeMode());
    if (warningOverlay != nullptr && warningOverlay->isVisible() != show)
    {
        warningOverlay->setVisible (show);
        // Only showing needs a layout, because resized sizes the overlay only while it is visible.
        if (show)
            resized();
    }

    // Retries a pending snapshot each tick until the capture is complete and the copy succeeds.
    if (waitingForCapture && frozen.load() && processor.isCaptureComplete())
    {
        refitRequested.store (false); // the fit that follows reads the settings as they are now
        if (processor.captureSnapshotAndRefit())
            waitingForCapture = false;
    }

    // exchange consumes a request in one step, since parameterChanged may set the flag from the
    // audio thread.
    if (frozen.load() && ! waitingForCapture && refitRequested.exchange (false))
        processor.refitTransferFunction();

    // Applies smoothing only after 100 ms without knob changes, and only if a raw table exists.
    if (smoothingDirty && juce::Time::getMillisecondCounter() - smoothingChangedAt >= 100)
    {
        smoothingDirty = false;
        if (processor.hasRawTable && ! processor.lastRawTable.empty())
            processor.writeSmoothedBinsToTransferFunction (
                finalizeTable (processor.lastRawTable, (int) processor.parameterHandles.smoothing.get()));
    }

    refreshStatus();

    // The live feeds run only while not frozen, picking the scope or the transfer plot from the
    // mode.
    if (visualizer != nullptr && ! frozen.load())
    {
        if (processor.parameterHandles.isTimeMode())
            feedTimeScope();
        else
            feedTransferPlot();
    }
}

void PluginProcessorEditor::takeNewestPairs (int count)
{
    // The feeds read the capture from its newest end: the newest pairs stand for all of it.
    const int n = juce::jlimit (1, processor.captureRing.getCapacity(), count);
    liveX.resize ((size_t) n);
    liveY.resize ((size_t) n);
    processor.captureRing.snapshot (liveX.data(), liveY.data(), n);
}

LiveAlignment PluginProcessorEditor::liveAlignment() const
{
    // The current lag settings, read from the parameters on each call.
    return { processor.parameterHandles.latencyX.get(), processor.parameterHandles.latencyY.get() };
}

DisplayGains PluginProcessorEditor::displayGains() const
{
    // Scale parameters in decibels become linear gains, e.g. 0 dB gives 1 and 6 dB about 2.
    return { juce::Decibels::decibelsToGain ((double) processor.parameterHandles.scaleX.get()),
             juce::Decibels::decibelsToGain ((double) processor.parameterHandles.scaleY.get()) };
}

void PluginProcessorEditor::feedTransferPlot()
{
    const auto alignment = liveAlignment();
    // The alignment's headroom adds pairs so that livePointCount pairs remain after the lag shift.
    takeNewestPairs (livePointCount + alignment.headroom);
    visualizer->setLivePoints (liveTransferPoints (liveX, liveY, alignment, displayGains(), livePointCount));
}

void PluginProcessorEditor::feedTimeScope()
{
    const auto alignment = liveAlignment();
    const int length = processor.parameterHandles.timeWindowSamples();
    // Describes this tick's capture state: total pairs written, both lags and the window length.
    const CrosslessCapture key { processor.captureRing.getTotalWritten(), processor.parameterHandles.latencyX.get(),
                                 processor.parameterHandles.latencyY.get(), length };

    // A signal crosses zero within the newest stretch; only without a crossing there does the
    // trigger search the whole capture.
    takeNewestPairs (length + alignment.headroom + triggerSearchPairs);
    auto window = timeScopeWindow (liveX, alignment, length);
    // A wider search is needed only when no trigger was found and the first read did not already
    // span the whole ring.
    if (! window.triggered && (int) liveX.size() < processor.captureRing.getCapacity())
    {
        // Silence: when the whole capture held no crossing at the last tick (outside its newest
        // window), only the pairs written since, or that window, can hold one, and the stretch just
        // searched holds them all while fewer than triggerSearchPairs have arrived (a tick brings
        // 2400 at 48 kHz). A reset, or another alignment or length, searches again.
        const bool stillCrossless = crossless.written >= 0 && key.written >= crossless.written
                                    && key.written - crossless.written < triggerSearchPairs
                                    && key.latencyX == crossless.latencyX && key.latencyY == crossless.latencyY
                                    && key.length == crossless.length;
        if (! stillCrossless)
        {
            takeNewestPairs (processor.captureRing.getCapacity());
            window = timeScopeWindow (liveX, alignment, length);
        }
    }
    // Remembers the state only while it is crossless; a trigger forgets it, so the next miss
    // searches everything again.
    crossless = window.triggered ? CrosslessCapture {} : key;

    auto traces = liveTimeScope (liveX, liveY, alignment, displayGains(), window);
    // The traces are moved into the visualizer.
    visualizer->setTimeTraces (std::move (traces.x), std::move (traces.y));
}

void PluginProcessorEditor::pushTransferFunctionToVisualizer()
{
    // One point per grid index, from the grid's x value to the transfer-function entry, each read
    // atomically.
    std::vector<std::pair<double, double>> points ((size_t) estimation::tableSize);
    for (int i = 0; i < estimation::tableSize; ++i)
        points[(size_t) i] = { estimation::gridX (i), processor.transferFunction[(size_t) i].load() };
    visualizer->setPoints (points);
    // A new curve can change the fit state, so the status is refreshed.
    refreshStatus();
}

//==================================================================================================
// The status line.

namespace
{
    // Maps fit verdicts to status colours; a value outside the three cases falls through to
    // neutral.
    ui_core::StatusSeverity severityOf (Verdict verdict)
    {
        switch (verdict)
        {
            case Verdict::good:
                return ui_core::StatusSeverity::good;
            case Verdict::check:
                return ui_core::StatusSeverity::warning;
            case Verdict::poor:
                return ui_core::StatusSeverity::error;
        }
        return ui_core::StatusSeverity::neutral;
    }

    bool hasLagFinding (const MeasurementReport& report)
    {
        return std::any_of (report.findings.begin(), report.findings.end(),
                            [] (const ReportFinding& f) { return f.kind == ReportFinding::Kind::lag; });
    }

    // Passes the byte count explicitly, so the whole string is converted even if it holds a null
    // byte.
    juce::String fromUtf8 (const std::string& text)
    {
        return juce::String::fromUTF8 (text.c_str(), (int) text.size());
    }
}

// A message overrides the fit text until the fit serial changes or the user freezes again.
void PluginProcessorEditor::showStatus (const juce::String& text, ui_core::StatusSeverity severity)
{
    statusMessage = StatusMessage { text, severity };
    statusStale = true;
    refreshStatus();
}

void PluginProcessorEditor::refreshStatus()
{
    const bool f = frozen.load();
    // The save button tracks canSave on every call, live or frozen.
    saveButton->setEnabled (canSave());

    if (statusLine == nullptr)
        return;

    // Showing or hiding the status line changes the plot's top, so layout runs again.
    if (statusLine->isVisible() != f)
    {
        statusLine->setVisible (f);
        statusDetails->setVisible (false);
        resized();
    }

    if (! f)
        return;

    if (waitingForCapture)
    {
        statusLine->setAction ({});
        statusDetails->setContent ({}, {});
        statusDetails->setVisible (false);
        if (! processor.isCaptureComplete())
        {
            // Progress is clamped to the capture length, e.g. "30000 of 131072 samples".
            const auto captured = juce::jmin<int64_t> (processor.captureRing.getTotalWritten(),
                                                       processor.parameterHandles.captureLengthSamples());
            statusLine->showStatus ("Waiting for the capture: " + juce::String (captured) + " of "
                                        + juce::String (processor.parameterHandles.captureLengthSamples())
                                        + " samples. Play audio through the device.",
                                    ui_core::StatusSeverity::neutral);
        }
        else
        {
            statusLine->showStatus ("Waiting for a clean copy of the capture...", ui_core::StatusSeverity::neutral);
        }
        // Marked stale so the fit report is rebuilt as soon as the wait ends.
        statusStale = true;
        return;
    }

    // A new fit state (a fit started, landed or failed) replaces any message.
    if (processor.getFitSerial() != shownFitSerial)
    {
        shownFitSerial = processor.getFitSerial();
        statusMessage.reset();
        statusStale = true;
    }

    // The report is rebuilt only when something marked it stale, not on every tick.
    if (statusStale)
    {
        statusStale = false;
        showFitReport();
    }
}

void PluginProcessorEditor::showFitReport()
{
    using Severity = ui_core::StatusSeverity;
    juce::String lead, text, action, heading;
    std::vector<ui_panels::StatusDetailsPanel::Row> rows;
    auto severity = Severity::neutral;

    switch (processor.getFitState())
    {
        case PluginAudioProcessor::FitState::none:
            break;
        case PluginAudioProcessor::FitState::pending:
            text = "Fitting the curve...";
            break;
        case PluginAudioProcessor::FitState::failed:
            lead = "Fit failed.";
            // The error flag chooses between an internal failure and a signal problem.
            text = processor.didFitFailWithError()
                       ? "The curve shown is an older one: the fit ran out of memory or hit an internal error. Freeze again."
                       : "The curve shown is an older one: check that X and Y both carry signal, then freeze again.";
            severity = Severity::error;
            break;
        case PluginAudioProcessor::FitState::landed:
        {
            const auto& report = processor.getFitReport();
            // A landed fit without a valid report shows only a plain confirmation.
            if (! report.valid)
            {
                text = "The curve is fitted.";
                break;
            }

            // "Check. The output arrives 2.5 samples late: ..." as the lead word and its reason.
            heading = fromUtf8 (verdictLine (report));
            // Splits at the first space; with no space the whole heading becomes the lead and the
            // text is empty.
            lead = heading.upToFirstOccurrenceOf (" ", false, false);
            text = heading.fromFirstOccurrenceOf (" ", false, false);
            severity = severityOf (report.verdict);

            for (const auto& line : reportFigureLines (report))
            {
                const auto figure = fromUtf8 (line);
                // "Lag: 2.5 samples" becomes the row "LAG" and "2.5 samples"; a line without a
                // colon gives its whole text as the label and an empty value.
                rows.push_back ({ figure.upToFirstOccurrenceOf (":", false, false).toUpperCase(),
                                  figure.fromFirstOccurrenceOf (":", false, false).trim() });
            }

            if (hasLagFinding (report))
            {
                const auto setting = cancellingLagSetting (report, processor.getFitContext());
                // E.g. "Set X Lag to 12.50", with two decimals.
                action = juce::String (setting.x ? "Set X Lag to " : "Set Y Lag to ") + fromUtf8 (reportNumber (setting.value, 2));
            }
            break;
        }
    }

    // A message replaces lead, text and severity but keeps the action and the details.
    if (statusMessage.has_value())
    {
        lead = {};
        text = statusMessage->text;
        severity = statusMessage->severity;
    }

    statusLine->showStatus (text, severity, lead);
    statusLine->setAction (action);
    statusDetails->setContent (heading, std::move (rows));
    // Details stay visible only while the line is hovered and rows exist.
    statusDetails->setVisible (statusLine->isHovered() && ! statusDetails->getRows().empty());
    placeStatusDetails();
}

void PluginProcessorEditor::applyLagFinding()
{
    // The same conditions as saving, plus a lag finding in the current report.
    if (! frozen.load() || waitingForCapture || processor.getFitState() != PluginAudioProcessor::FitState::landed
        || ! hasLagFinding (processor.getFitReport()))
        return;

    const auto setting = cancellingLagSetting (processor.getFitReport(), processor.getFitContext());
    const auto& handles = processor.parameterHandles;
    (setting.x ? handles.latencyX : handles.latencyY).setAsOneGesture ((float) setting.value);
    // The lag parameters are not among those parameterChanged watches, so the refit is started
    // here directly.
    processor.refitTransferFunction();
    refreshStatus();
}

void PluginProcessorEditor::parameterChanged (const juce::String& parameterID, float)
{
    // May run on the audio thread under automation: only flags and posted work here.
    if (parameterID == ParameterIds::visualizationMode)
    {
        // Posted to the message thread through a SafePointer, since this may run on the audio
        // thread.
        juce::MessageManager::callAsync ([editor = safeThis]
        {
            if (editor != nullptr)
                editor->updateTimeWindowEnabled();
        });
    }
    else if (frozen.load())
    {
        // The other watched parameters only set a flag while frozen; timerCallback runs the refit.
        refitRequested.store (true);
    }
}
