#pragma once

#include "editor/ArtistNamePrompt.h"
#include "editor/ColourOverlay.h"
#include "editor/LogoMenu.h"
#include "editor/UpdateCheckUi.h"
#include "processor/PluginProcessor.h"
#include "ui_core/IconButton.h"
#include "ui_core/InlineComboBox.h"
#include "ui_core/MultiLayerLogoButton.h"
#include "ui_core/NumberBox.h"
#include "ui_core/StatusLine.h"
#include "ui_core/Theme.h"
#include "ui_core/WaveformVisualizer.h"
#include "ui_panels/InlineComboBoxAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui_core
{
    class ScaleDisplay;
    class SmoothingDisplay;
    class TooltipDisplayPanel;
    class WarningOverlayPanel;
}
namespace ui_panels
{
    class HorizontalStrip;
    class ScaleControlsPanel;
    class SmoothingControlsPanel;
    class StatusDetailsPanel;
}
struct LiveAlignment;
struct DisplayGains;

// The plug-in's window: a large plot above a strip of transport buttons and value controls.
// A 50 ms timer feeds the plot from the capture and drives the freeze workflow.
class PluginProcessorEditor : public juce::AudioProcessorEditor,
                              public juce::KeyListener,
                              public juce::ChangeListener,
                              private juce::Timer,
                              private juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit PluginProcessorEditor (PluginAudioProcessor&);
    ~PluginProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    // Freeze workflow.
    void freeze();
    void continueLive();
    bool isFrozen() const noexcept { return frozen.load(); }
    bool isWaitingForCapture() const noexcept { return waitingForCapture; }

    // Saving. Only the landed fit of the current freeze is saved: before it lands, after it
    // failed or while waiting for the capture, Save and Ctrl+S do nothing.
    bool canSave() const;
    void requestSave();
    void runSaveDialog();

    // The frozen view's status line, above the plot: what the fit says of the measurement, or
    // where the freeze stands. A message shown here stays until the next fit or freeze.
    void showStatus (const juce::String& text, ui_core::StatusSeverity severity);

    // Sets the lag that the landed fit's report finds (one host gesture) and refits.
    void applyLagFinding();

    static constexpr int statusLineHeight = 28;

    // Replaces the native save dialog's answer (tests only; production leaves it empty and the
    // real chooser opens). Returning nullopt means the user cancelled.
    std::function<std::optional<juce::File> (const juce::File& initialFolder, const juce::String& pattern)>
        saveDialogOverride;

    // Overlays and menus, each kept by its own piece below.
    void showArtistNameDialog (bool fromSave) { artistNamePrompt.show (fromSave); }
    void dismissArtistNameDialog() { artistNamePrompt.dismiss(); }
    void showLogoMenu();
    void closeLogoMenu() { logoMenu.close(); }
    void showThemeOverlay() { colourOverlay.show(); }
    void refreshThemeStyles();
    void checkForUpdates() { updateCheck.checkForUpdates(); }
    void showUpdateOverlay() { updateCheck.showOverlay(); }
    void dismissUpdateOverlay() { updateCheck.dismissOverlay(); }
    void handleUpdateCheckResult (const juce::String& response, const juce::String& currentVersion)
    {
        updateCheck.handleResult (response, currentVersion);
    }

    // Runs one tick of the 50 ms timer at once (tools and tests drive it directly).
    void runTimerTick() { timerCallback(); }

    // The editor's own processor, typed (the base class keeps it as a plain AudioProcessor).
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow-field")
    PluginAudioProcessor& processor;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

private:
    unsigned int gridStrength = 0;
    ui_core::ComboBoxPopupLookAndFeel popupLookAndFeel; // outlives every menu that uses it

    std::atomic<bool> frozen { false };
    bool waitingForCapture = false;
    std::atomic<bool> refitRequested { false };
    bool smoothingDirty = false;
    juce::uint32 smoothingChangedAt = 0;

public:
    // Children, in declaration order (destroyed in reverse).
    std::unique_ptr<ui_core::WaveformVisualizer> visualizer;
    std::unique_ptr<ui_panels::HorizontalStrip> bottomStrip;
    std::unique_ptr<ui_core::MultiLayerLogoButton> logoButton;
    std::unique_ptr<ui_core::IconButton> playButton, freezeButton, saveButton;
    std::unique_ptr<ui_core::ScaleDisplay> scaleDisplay;
    std::unique_ptr<ui_panels::ScaleControlsPanel> scaleControls;
    std::unique_ptr<ui_core::NumberBox> xLagBox, yLagBox;
    std::unique_ptr<ui_core::SmoothingDisplay> smoothingDisplay;
    std::unique_ptr<ui_panels::SmoothingControlsPanel> smoothingControls;
    std::unique_ptr<ui_core::InlineComboBox> algorithmCombo, captureLengthCombo, modeCombo, timeWindowCombo;
    std::vector<std::unique_ptr<juce::SliderParameterAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<ui_panels::InlineComboBoxAttachment>> comboAttachments;
    std::unique_ptr<ui_core::TooltipDisplayPanel> tooltipPanel;
    std::unique_ptr<ui_core::StatusLine> statusLine;
    std::unique_ptr<ui_panels::StatusDetailsPanel> statusDetails;
    std::unique_ptr<ui_core::WarningOverlayPanel> warningOverlay;

    // The pieces with state of their own; each owns its panel or dialog while that shows.
    ArtistNamePrompt artistNamePrompt { *this };
    ColourOverlay colourOverlay { *this };
    LogoMenu logoMenu { *this };
    UpdateCheckUi updateCheck { *this };

private:
    void timerCallback() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    void createTopPanel();
    void wireCallbacks();
    void showVisualizerContextMenu();
    void updateFreezeState();
    void updateTimeWindowEnabled();
    void feedTransferPlot();
    void feedTimeScope();
    void pushTransferFunctionToVisualizer();
    void refreshStatus();
    void showFitReport();
    void placeStatusDetails();
    void applyStyles();
    template <typename Display>
    void installHooks (Display&, juce::Component& panel, std::function<bool()> knobHeld);
    LiveAlignment liveAlignment() const;
    DisplayGains displayGains() const;

    // The newest captured pairs, reused by every live tick.
    void takeNewestPairs (int count);

    // What the status line shows: the processor's fit as last seen, and a message on top of it.
    uint32_t shownFitSerial = 0;
    struct StatusMessage
    {
        juce::String text;
        ui_core::StatusSeverity severity;
    };
    std::optional<StatusMessage> statusMessage;
    bool statusStale = true;

    // Reused by every live tick so the 20 Hz feed does not allocate each time.
    std::vector<double> liveX, liveY;
    static constexpr int livePointCount = 2048;
    static constexpr int triggerSearchPairs = 4096;

    // The capture's total written when the whole capture last held no rising crossing of X outside
    // its newest window (-1: not known), and the latencies and window length it was sought with.
    struct CrosslessCapture
    {
        int64_t written = -1;
        float latencyX = 0.0f, latencyY = 0.0f;
        int length = 0;
    };
    CrosslessCapture crossless;

    std::unique_ptr<juce::FileChooser> fileChooser;

    // Made on the message thread; copies may be taken on any thread.
    juce::Component::SafePointer<PluginProcessorEditor> safeThis { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessorEditor)
};
