#pragma once

#include "processor/PluginProcessor.h"
#include "ui_core/IconButton.h"
#include "ui_core/InlineComboBox.h"
#include "ui_core/MultiLayerLogoButton.h"
#include "ui_core/NumberBox.h"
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
    class ThemeOverlayPanel;
}
namespace ui_panels
{
    class HorizontalStrip;
    class ScaleControlsPanel;
    class SmoothingControlsPanel;
}
class ArtistNameDialogOverlay;
class UpdateCheckOverlay;
namespace update
{
    class UpdateCheckThread;
}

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

    // Saving.
    void requestSave();
    void runSaveDialog();

    // Replaces the native save dialog's answer (tests only; production leaves it empty and the
    // real chooser opens). Returning nullopt means the user cancelled.
    std::function<std::optional<juce::File> (const juce::File& initialFolder, const juce::String& pattern)>
        saveDialogOverride;

    // Overlays and menus.
    void showArtistNameDialog (bool fromSave);
    void dismissArtistNameDialog();
    void showLogoMenu();
    void closeLogoMenu();
    void showThemeOverlay();
    void refreshThemeStyles();
    void checkForUpdates();
    void showUpdateOverlay();
    void dismissUpdateOverlay();
    void handleUpdateCheckResult (const juce::String& response, const juce::String& currentVersion);

    // Runs one tick of the 50 ms timer at once (tools and tests drive it directly).
    void runTimerTick() { timerCallback(); }

    // Where the tick looks for the pointer when deciding to close the logo menu, in screen
    // coordinates. Empty means the real mouse; tests without a display supply their own.
    std::function<juce::Point<int>()> pointerScreenPosition;

    PluginAudioProcessor& processor;

private:
    unsigned int gridStrength = 0;
    ui_core::ComboBoxPopupLookAndFeel popupLookAndFeel; // outlives every menu that uses it
    ui_core::ThemeSettings themeBeforeEdit;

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
    std::unique_ptr<ui_core::WarningOverlayPanel> warningOverlay;
    std::unique_ptr<ArtistNameDialogOverlay> artistDialogOverlay;
    std::unique_ptr<ui_core::ThemeOverlayPanel> themeOverlay;
    std::unique_ptr<juce::Component> logoMenu;
    std::unique_ptr<UpdateCheckOverlay> updateOverlay;
    std::unique_ptr<update::UpdateCheckThread> updateThread;

    // Update check: the address asked, and where a "Download" click goes (tests replace both).
    juce::String updateCheckUrl;
    std::function<void (const juce::URL&)> openDownloadUrl;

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
    void applyStyles();
    void stopUpdateCheck();
    template <typename Display>
    void installHooks (Display&, juce::Component& panel, std::function<bool()> knobHeld);
    void restyleThemeOverlay();

    // Reused by every live tick so the 20 Hz feed does not allocate 2 MiB each time.
    std::vector<double> liveX, liveY;

    std::unique_ptr<juce::FileChooser> fileChooser;

    // Made on the message thread; copies may be taken on any thread.
    juce::Component::SafePointer<PluginProcessorEditor> safeThis { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessorEditor)
};
